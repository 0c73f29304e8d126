// The main window's frame and commands: shortcuts, minimise, on top, menu, About, the options
// dialog opened from the window, and the frame's zones over the real controls.

#include "frame_support.h"
#include "window_support.h"

#include "model/notes.h"
#include "ui/day_view.h"
#include "ui/desktop_limits.h"
#include "ui/frame/window_frame.h"
#include "ui/options_dialog.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"
#include "ui/window_chrome.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace pellory::test {
namespace {

using namespace ui::testing;

// Records the modal dialogs and lets a test act inside the modal wait.
class ModalPrompter : public RecordingPrompter {
public:
    int runModal(QDialog* dialog) override {
        ++modals;
        shownAt = dialog->pos();
        if (whileOpen)
            whileOpen(dialog);
        return 0;
    }
    int modals = 0;
    QPoint shownAt;
    std::function<void(QDialog*)> whileOpen;
};

class FrameCommands : public ::testing::Test {
protected:
    explicit FrameCommands(LocalTime now = at(2016, 3, 1, 12, 0)) : h(now, prompter) {}

    // Creation reads the settings file; events added after it stay in the news list.
    ui::MainWindow& create() { return h.create(); }

    ui::MainWindow& start() {
        ui::MainWindow& window = h.created() ? h.window() : h.create();
        window.chrome().frame().systemMove = [] { return false; };
        window.chrome().frame().systemResize = [](Qt::Edges) { return false; };
        window.move(100, 80);
        return h.start();
    }

    // A key as the window system delivers it: the override query first, then the press, both
    // to the focused control.
    void key(QWidget* target, int k, Qt::KeyboardModifiers modifiers) {
        QKeyEvent query(QEvent::ShortcutOverride, k, modifiers);
        query.ignore();
        QCoreApplication::sendEvent(target, &query);
        keyClick(target, k, modifiers);
    }

    ui::OptionsDialog* options() {
        return h.window().findChild<ui::OptionsDialog*>(QStringLiteral("optionsDialog"));
    }

    ModalPrompter prompter;
    WindowHarness h;
};

TEST_F(FrameCommands, CtrlLeftOnTheFirstOfAMonthShowsTheLastDayOfThePreviousMonth) {
    auto& w = start();
    typeText(controls(w).noteEdit, "first of March");
    key(controls(w).noteEdit, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(h.state.currentDay, dayAt(2016, 2, 29));
    EXPECT_EQ(w.dayView().calendarDate(), dayAt(2016, 2, 29));
    EXPECT_EQ(controls(w).calendar->monthShown(), 2);
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "");
    // Ctrl+Alt+Right still moves the day: the Ctrl group runs whatever Alt does.
    key(controls(w).noteEdit, Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(h.state.currentDay, dayAt(2016, 3, 1));
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "first of March");
}

TEST_F(FrameCommands, CtrlRightInTheNoteChangesTheDayInsteadOfMovingTheCaret) {
    auto& w = start();
    controls(w).noteEdit->setFocus();
    typeText(controls(w).noteEdit, "two words");
    QTextCursor caret = controls(w).noteEdit->textCursor();
    caret.setPosition(0);
    controls(w).noteEdit->setTextCursor(caret);
    QKeyEvent query(QEvent::ShortcutOverride, Qt::Key_Right, Qt::ControlModifier);
    query.ignore();
    QCoreApplication::sendEvent(controls(w).noteEdit, &query);
    // Claimed for the window, so no shortcut elsewhere can take it.
    EXPECT_TRUE(query.isAccepted());
    keyClick(controls(w).noteEdit, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(h.state.currentDay, dayAt(2016, 3, 2));
    // The note was committed under the first day before the second was shown.
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "");
    key(controls(w).noteEdit, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "two words");
    // Other keys with Ctrl still reach the editor.
    key(controls(w).noteEdit, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(controls(w).noteEdit->textCursor().position(), 9);
}

TEST_F(FrameCommands, AltKeysOpenAboutAndOptions) {
    auto& w = start();
    key(controls(w).noteEdit, Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].kind, ui::BoxKind::Information);
    EXPECT_EQ(prompter.boxes[0].caption, "Information");
    EXPECT_EQ(prompter.boxes[0].text, ui::WindowChrome::aboutText());
    // Ctrl+Alt+A is About too.
    key(controls(w).newsGrid, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(prompter.boxes.size(), 2u);

    h.state.currencies = "usd,eur";
    key(controls(w).noteEdit, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(prompter.modals, 1);
    ASSERT_NE(options(), nullptr);
    EXPECT_EQ(checkedCommaText(*controls(*options()).currencyList), "USD,EUR");
    // Centred on the main window.
    EXPECT_EQ(prompter.shownAt, w.pos() + QPoint((615 - 288) / 2, (410 - 300) / 2));
    // A plain A goes to the note.
    key(controls(w).noteEdit, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(prompter.boxes.size(), 2u);
}

TEST_F(FrameCommands, AltXClosesThroughTheSave) {
    auto& w = start();
    controls(w).noteEdit->setFocus();
    typeText(controls(w).noteEdit, "Hi");
    key(controls(w).noteEdit, Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(w.closed());
    EXPECT_FALSE(w.isVisible());
    // "Hi" as the note of the day shown.
    EXPECT_NE(h.readIni().find("n1=4869"), std::string::npos) << h.readIni();
}

TEST_F(FrameCommands, MinimiseGoesToTheTrayOnlyWhenThereIsOne) {
    auto& w = start();
    bool trayThere = true;
    w.chrome().trayAvailable = [&] { return trayThere; };

    h.state.minimizeToTray = false;
    controls(w).minimizeButton->click();
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(controls(w).trayIcon->isVisible());
    w.showNormal();

    h.state.minimizeToTray = true;
    controls(w).minimizeButton->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(controls(w).trayIcon->isVisible());
    EXPECT_EQ(controls(w).trayIcon->toolTip(), "Pellory");
    // A right click on the icon opens the menu; a left click brings the window back.
    emit controls(w).trayIcon->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(controls(w).popupMenu->isVisible());
    controls(w).popupMenu->hide();
    EXPECT_FALSE(w.isVisible());
    emit controls(w).trayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(controls(w).trayIcon->isVisible());

    // No notification area: the taskbar, never a window hidden for good.
    trayThere = false;
    controls(w).minimizeButton->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(controls(w).trayIcon->isVisible());
}

TEST_F(FrameCommands, OnTopIsSavedAndRestoredWithoutMovingTheWindow) {
    h.writeIni("[Config]\r\nOnTop=1\r\n");
    auto& w = start();
    EXPECT_TRUE(controls(w).onTopButton->isChecked());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(w.windowHandle(), nullptr);
    EXPECT_TRUE(w.windowHandle()->flags() & Qt::WindowStaysOnTopHint);

    const QRect before = w.geometry();
    controls(w).onTopButton->click();
    EXPECT_FALSE(controls(w).onTopButton->isChecked());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(h.state.onTop);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), before);

    controls(w).onTopButton->click();
    EXPECT_TRUE(h.state.onTop);
    EXPECT_TRUE(w.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    w.close();
    EXPECT_NE(h.readIni().find("OnTop=1"), std::string::npos);
}

// Where the window system keeps windows from staying on top (a Wayland compositor), the pin
// shows the setting disabled and says why; the file keeps the setting either way.
TEST_F(FrameCommands, WithoutStayingOnTopThePinIsDisabledAndTheSettingKept) {
    for (const char* onTop : {"1", "0"}) {
        SCOPED_TRACE(onTop);
        WindowHarness other(at(2016, 3, 1, 12, 0));
        other.writeIni(std::string("[Config]\r\nOnTop=") + onTop + "\r\n");
        auto& w = other.create();
        w.chrome().staysOnTopAvailable = [] { return false; };
        other.start();
        QToolButton* pin = controls(w).onTopButton;
        EXPECT_FALSE(pin->isEnabled());
        EXPECT_EQ(pin->isChecked(), *onTop == '1');
        EXPECT_EQ(pin->toolTip().toStdString(), ui::kNoStayingOnTop);
        ui::testing::mouseClick(pin, pin->rect().center());
        EXPECT_EQ(pin->isChecked(), *onTop == '1');
        w.close();
        EXPECT_NE(other.readIni().find(std::string("OnTop=") + onTop), std::string::npos);
    }
    // Where it can, the pin is a pin.
    auto& w = start();
    EXPECT_TRUE(controls(w).onTopButton->isEnabled());
    EXPECT_EQ(controls(w).onTopButton->toolTip(), "Always on top");
}

TEST_F(FrameCommands, TheMenuOpensBelowAndLeftOfItsButton) {
    auto& w = start();
    w.move(0, 80); // room for the menu on the small offscreen screen
    ASSERT_EQ(controls(w).popupMenu->actions().size(), 5);
    EXPECT_EQ(controls(w).popupMenu->actions()[0]->text(), "O&ptions");
    // The two additions, after Options.
    EXPECT_EQ(controls(w).popupMenu->actions()[1]->text(), "A&lerts");
    EXPECT_EQ(controls(w).popupMenu->actions()[2]->text(), QStringLiteral("&Feed address\u2026"));
    EXPECT_EQ(controls(w).popupMenu->actions()[3]->text(), "&About");
    EXPECT_EQ(controls(w).popupMenu->actions()[4]->text(), "E&xit");
    EXPECT_EQ(w.chrome().menuPosition(), w.geometry().topLeft() + QPoint(583 - 75, 2 + 21));
    // The button follows the right edge, and the menu the button.
    w.resize(700, 410);
    EXPECT_EQ(w.chrome().menuPosition(), w.geometry().topLeft() + QPoint(668 - 75, 2 + 21));
    controls(w).menuButton->click();
    EXPECT_TRUE(controls(w).popupMenu->isVisible());
    EXPECT_EQ(controls(w).popupMenu->pos(), w.chrome().menuPosition());
    controls(w).popupMenu->hide();
}

// Receives the URLs the program asks the desktop to open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(FrameCommands, TheInformationLabelOpensItsHintOnlyWhenItHasOne) {
    auto& w = start();
    UrlSink sink;
    QDesktopServices::setUrlHandler("pellory-test", &sink, "open");
    const QPoint onInfo(5, 5);
    const QRect before = w.geometry();
    mouseClick(controls(w).infoLabel, onInfo);
    EXPECT_TRUE(sink.opened.isEmpty());
    controls(w).infoLabel->setToolTip("pellory-test:hint");
    mouseClick(controls(w).infoLabel, onInfo);
    QDesktopServices::unsetUrlHandler("pellory-test");
    ASSERT_EQ(sink.opened.size(), 1);
    EXPECT_EQ(sink.opened[0], QUrl("pellory-test:hint"));
    // With a hint the label is a link, not a handle: the window stays put.
    mouseDrag(controls(w).infoLabel, onInfo, onInfo + QPoint(40, 40));
    EXPECT_EQ(w.geometry(), before);
}

TEST_F(FrameCommands, EveryTooltipOfTheWindowStaysAMinute) {
    auto& w = start();
    controls(w).infoLabel->setToolTip("pellory-test:hint");
    int withTip = 0;
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (child->toolTip().isEmpty())
            continue;
        ++withTip;
        EXPECT_EQ(child->toolTipDuration(), 60000) << child->toolTip().toStdString();
    }
    EXPECT_EQ(withTip, 4); // the three tool buttons and the information label
}

TEST_F(FrameCommands, AboutTextNamesTheProgramWithAnEmDash) {
    const QString text = ui::WindowChrome::aboutText();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], titleWithVersion());
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" ") + QChar(0x2014) + " News and Notes"));
    EXPECT_GT(lines[1].size(), 20);
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(lines[3].startsWith("Contacts: "));
    EXPECT_TRUE(lines[3].contains('@'));
}

TEST_F(FrameCommands, TheAboutBoxIsCentredOnTheScreenNotOnTheWindow) {
    auto& w = start();
    w.move(0, 0);
    ui::Prompter real;
    QRect shown;
    QString caption;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->frameGeometry();
            caption = box->windowTitle();
            box->accept();
        }
    });
    real.showMessage(&w, ui::BoxKind::Information, QStringLiteral("Information"),
                     ui::WindowChrome::aboutText());
    EXPECT_EQ(caption, "Information");
    ASSERT_TRUE(shown.isValid());
    const QRect screen = w.screen()->geometry();
    EXPECT_LE(std::abs(shown.center().x() - screen.center().x()), 1) << shown.x();
    EXPECT_LE(std::abs(shown.center().y() - screen.center().y()), 1) << shown.y();
}

TEST_F(FrameCommands, OkInTheDialogRefreshesTheGridAtOnce) {
    create();
    h.addEvent(at(2016, 3, 1, 9), "USD", "Payrolls", impactHigh);
    h.addEvent(at(2016, 3, 1, 10), "EUR", "Rates", impactMedium);
    h.addEvent(at(2016, 3, 1, 11), "JPY", "Output", impactLow);
    auto& w = start();
    ASSERT_EQ(controls(w).newsGrid->rowCount(), 3);
    typeText(controls(w).noteEdit, "kept");
    prompter.whileOpen = [&](QDialog*) {
        controls(*options()).currencyList->item(0)->setCheckState(Qt::Unchecked);
        controls(*options()).lowBox->setChecked(false);
        options()->applyAndClose();
        // Refreshed before the dialog is gone.
        EXPECT_EQ(controls(w).newsGrid->rowCount(), 1);
    };
    w.chrome().showOptions();
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Rates");
    EXPECT_EQ(h.state.currencies, "EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY");
    EXPECT_FALSE(h.state.lowNews);
    // The day change stored the note being edited.
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "kept");
    EXPECT_EQ(h.state.notesList.size(), 1u);

    // OK with nothing changed still rebuilds the grid.
    controls(w).newsGrid->setCell(3, 0, "stale");
    prompter.whileOpen = [&](QDialog*) { options()->applyAndClose(); };
    w.chrome().showOptions();
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Rates");
}

TEST_F(FrameCommands, TheTopRowsOverTheButtonsResizeAndTheLabelsDrag) {
    auto& w = start();
    const QRect start = w.geometry();
    // Row 4 of the window is row 2 of the minimise button: the top edge, not a click.
    mouseDrag(controls(w).minimizeButton, {10, 2}, {10, -18});
    EXPECT_FALSE(w.isMinimized());
    EXPECT_EQ(w.geometry(), start.adjusted(0, -20, 0, 0));
    // Pressing on the news label moves the window.
    const QRect moved = w.geometry();
    mouseDrag(controls(w).newsLabel, {5, 5}, {35, 15});
    EXPECT_EQ(w.geometry(), moved.translated(30, 10));
    // The today label is a click target: no move.
    const QRect still = w.geometry();
    mouseDrag(controls(w).todayLabel, {5, 5}, {45, 25});
    EXPECT_EQ(w.geometry(), still);
    // Neither does the grid move the window.
    mouseDrag(controls(w).newsGrid->viewport(), {50, 50}, {90, 70});
    EXPECT_EQ(w.geometry(), still);
    // The bottom-right corner cannot make the window smaller than 615 x 410.
    mouseDrag(&w, {w.width() - 2, w.height() - 2}, {-500, -500});
    EXPECT_EQ(w.size(), QSize(615, 410));
    EXPECT_EQ(w.geometry().topLeft(), still.topLeft());
}

} // namespace
} // namespace pellory::test

#include "test_frame_commands.moc"
