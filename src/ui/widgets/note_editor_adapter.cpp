/*
 * Carries a note between the plain-text editor and stored UTF-8 bytes. Export turns each paragraph
 * separator, line separator or LF in the raw text into CR LF. Import turns CR LF, a lone CR or a
 * lone LF into one LF.
 */
#include "ui/widgets/note_editor_adapter.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace pellory::ui {

bool NoteEditorAdapter::isEmpty() const {
    return edit_.document()->isEmpty();
}

std::string NoteEditorAdapter::exportBytes() const {
    // The raw text keeps no-break spaces, which toPlainText() would turn into blanks.
    return toStoredBytes(edit_.document()->toRawText());
}

void NoteEditorAdapter::importBytes(std::string_view bytes) {
    edit_.setPlainText(fromStoredBytes(bytes));
}

std::string NoteEditorAdapter::toStoredBytes(const QString& rawText) {
    QString text;
    // Leaves room for one added CR per sixteen characters; the string grows past that if the note
    // has more breaks.
    text.reserve(rawText.size() + rawText.size() / 16);
    for (QChar c : rawText) {
        // Blocks are separated by U+2029; Shift+Enter inserts U+2028 inside a block.
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n') {
            text += u'\r';
            text += u'\n';
        } else if (c != u'\r') {
            text += c;
        }
    }
    return text.toStdString();
}

QString NoteEditorAdapter::fromStoredBytes(std::string_view bytes) {
    const QString in = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in.at(i);
        if (c == u'\r') {
            out += u'\n';
            // Example: "a\r\nb" gives "a\nb" because the LF after the CR is skipped; "a\rb" also
            // gives "a\nb".
            if (i + 1 < in.size() && in.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace pellory::ui
