#include "ui/prompter.h"

#include "ui/look/centring.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace pellory::ui {

namespace {
// Our boxes stand in the middle of the screen, wherever the window is (or whether it is hidden
// in the tray). The parent stays, so that closing a box never counts as closing the program's
// last window. QMessageBox sizes itself while it is being shown, so the place follows then.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect whole = screen->geometry();
        move(centredPosition(whole, frameGeometry().size(), whole));
    }
};
} // namespace

void Prompter::showMessage(QWidget* parent, BoxKind kind, const QString& caption,
                           const QString& text) {
    ScreenCentredBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                         caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool Prompter::offerQuit(QWidget* parent, const QString& caption, const QString& text) {
    ScreenCentredBox box(QMessageBox::Critical, caption, text, QMessageBox::NoButton, parent);
    QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Keep open"), QMessageBox::RejectRole);
    box.setDefaultButton(QMessageBox::NoButton);
    box.exec();
    return box.clickedButton() == quit;
}

int Prompter::runModal(QDialog* dialog) {
    return dialog->exec();
}

} // namespace pellory::ui
