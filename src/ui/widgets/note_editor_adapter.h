#pragma once
// The note editor as the notes store sees it: an emptiness test and a byte import and export
// (UTF-8, CR LF line breaks).

#include "model/notes.h"

#include <QString>

#include <string>
#include <string_view>

class QPlainTextEdit;

namespace pellory::ui {

class NoteEditorAdapter final : public NoteEditor {
public:
    explicit NoteEditorAdapter(QPlainTextEdit& edit) : edit_(edit) {}

    bool isEmpty() const override;
    std::string exportBytes() const override;
    void importBytes(std::string_view bytes) override;

    // The editor's text with CR LF breaks, and the reverse (CR LF, CR or LF each make one break).
    static std::string toStoredBytes(const QString& rawText);
    static QString fromStoredBytes(std::string_view bytes);

private:
    QPlainTextEdit& edit_;
};

} // namespace pellory::ui
