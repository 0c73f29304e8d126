#include "ui/prompter.h"

#include <QDialog>
#include <QMessageBox>

namespace pellory::ui {

void Prompter::showMessage(QWidget* parent, BoxKind kind, const QString& caption,
                           const QString& text) {
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                    caption, text, QMessageBox::Ok, parent);
    box.exec();
}

int Prompter::runModal(QDialog* dialog) {
    return dialog->exec();
}

} // namespace pellory::ui
