#pragma once
// Every modal interaction of the window goes through a Prompter, so that tests can answer boxes
// and dialogs without waiting on a nested event loop.

#include <QString>

class QDialog;
class QWidget;

namespace pellory::ui {

enum class BoxKind { Information, Error };

class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal message box with one OK button.
    virtual void showMessage(QWidget* parent, BoxKind kind, const QString& caption,
                             const QString& text);
    // An error box that also offers to quit: true when the user chose "Quit".
    virtual bool offerQuit(QWidget* parent, const QString& caption, const QString& text);
    // Shows the dialog modally and returns its result code.
    virtual int runModal(QDialog* dialog);
};

} // namespace pellory::ui
