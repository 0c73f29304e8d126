#include "ui/window_chrome.h"

#include "desktop/toolkit_platform.h"
#include "ui/alerts_menu.h"
#include "ui/day_view.h"
#include "ui/desktop_limits.h"
#include "ui/feed_address_dialog.h"
#include "ui/frame/window_frame.h"
#include "ui/look/app_icon.h"
#include "ui/look/glyphs.h"
#include "ui/options_dialog.h"
#include "ui/prompter.h"
#include "ui/widgets/glyph_button.h"
#include "ui/widgets/pin_button.h"
#include "ui/window_geometry.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace pellory::ui {

namespace {

constexpr QPoint kMenuOffset{-75, 21};
constexpr int kTrayMessageMs = 10000;

// Sees every key of the application before the focused control, so that the note editor, which
// takes Ctrl+Left and Ctrl+Right for itself, cannot keep the window's shortcuts from it.
class ShortcutKeys : public QObject {
public:
    ShortcutKeys(QWidget& window, WindowChrome& chrome)
        : QObject(&chrome), window_(window), chrome_(chrome) {
        // The application's filter runs before any filter of the focused control.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != &window_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const WindowChrome::KeyCommand* command =
            WindowChrome::commandFor(key->key(), key->modifiers());
        if (!command)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim our keys, so that no shortcut elsewhere takes them before the key press.
            key->accept();
            return true;
        }
        chrome_.run(command->command);
        return true;
    }

private:
    QWidget& window_;
    WindowChrome& chrome_;
};

QToolButton* toolButton(QToolButton* button, const char* name, const QString& tip,
                        const QString& spoken, const QIcon& glyph, QSize size) {
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    // Reached by Tab after the note; a click leaves the focus where the user was typing.
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(tip);
    // What the button does, for a screen reader; the tooltip keeps its designed text.
    button->setAccessibleName(spoken);
    // Tooltips stay a minute, program-wide; Qt's default hides them after about ten seconds.
    button->setToolTipDuration(60000);
    button->setIcon(glyph);
    button->setIconSize(size);
    return button;
}

// The popup menu, top to bottom: one line per item. The entry without a command is the place of
// the alerts submenu.
struct MenuEntry {
    const char* name;
    const char* text;
    void (WindowChrome::*run)();
};
constexpr MenuEntry kMenuEntries[] = {
    {"optionsAction", "O&ptions", &WindowChrome::showOptions},
    {"alertsMenu", nullptr, nullptr},
    {"feedAddressAction", "&Feed address\u2026", &WindowChrome::showFeedAddress},
    {"aboutAction", "&About", &WindowChrome::showAbout},
    {"exitAction", "E&xit", &WindowChrome::exitProgram},
};

constexpr Qt::KeyboardModifiers kNoModifier = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// Every key of the window, in the order they are tried. The designed keys (the day, the menu's
// items) ask only for their modifier and take any other with it; the added ones ask for their
// modifiers exactly, so that Ctrl+Alt+T and the like stay the desktop's.
constexpr WindowChrome::KeyCommand kKeyCommands[] = {
    {Qt::Key_Left, kCtrl, false, WindowChrome::Command::PreviousDay, "previous day"},
    {Qt::Key_Right, kCtrl, false, WindowChrome::Command::NextDay, "next day"},
    {Qt::Key_A, kAlt, false, WindowChrome::Command::About, "About"},
    {Qt::Key_P, kAlt, false, WindowChrome::Command::Options, "Options"},
    {Qt::Key_X, kAlt, false, WindowChrome::Command::Exit, "Exit"},
    {Qt::Key_F, kAlt, true, WindowChrome::Command::FeedAddress, "Feed address"},
    {Qt::Key_T, kCtrl, true, WindowChrome::Command::Today, "today"},
    {Qt::Key_M, kCtrl, true, WindowChrome::Command::Minimise, "minimise"},
    {Qt::Key_T, kCtrl | kShift, true, WindowChrome::Command::KeepOnTop, "keep on top"},
    {Qt::Key_Menu, kNoModifier, true, WindowChrome::Command::Menu, "menu"},
    {Qt::Key_F10, kShift, true, WindowChrome::Command::Menu, "menu"},
    {Qt::Key_F10, kNoModifier, true, WindowChrome::Command::Menu, "menu"},
};

// Changes only the stay-on-top hint. QWidget::setWindowFlag would hide the window and show it
// anew; telling the widget and its native window separately keeps its place, size and activation.
void setStaysOnTop(QWidget& window, bool on) {
    Qt::WindowFlags flags = window.windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
}

} // namespace

WindowChrome::WindowChrome(QWidget& window, AppState& state, Prompter& prompter, DayView& dayView)
    : QObject(&window), window_(window), state_(state), prompter_(prompter), dayView_(dayView) {
    window_.setWindowIcon(appIcon());
    trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    staysOnTopAvailable = [] { return !desktop::onNativeWayland(); };

    minimizeButton_ =
        toolButton(new GlyphButton(&window_), "minimizeButton", QStringLiteral("Minimize"),
                   QStringLiteral("Minimise"), minimizeIcon(), QSize(9, 16));
    onTopButton_ =
        toolButton(new PinButton(&window_), "onTopButton", QStringLiteral("Always on top"),
                   QStringLiteral("Keep on top"), onTopIcon(), QSize(9, 9));
    onTopButton_->setCheckable(true);
    menuButton_ = toolButton(new GlyphButton(&window_), "menuButton", QStringLiteral("Menu"),
                             QStringLiteral("Menu"), menuIcon(), QSize(11, 6));
    connect(minimizeButton_, &QToolButton::clicked, this, [this] { minimizeWindow(); });
    connect(onTopButton_, &QToolButton::clicked, this, [this] { toggleStayOnTop(); });
    connect(menuButton_, &QToolButton::clicked, this, [this] { openPopupMenu(); });

    popupMenu_ = new QMenu(&window_);
    popupMenu_->setObjectName(QStringLiteral("popupMenu"));
    popupMenu_->setAccessibleName(QStringLiteral("Menu"));
    for (const MenuEntry& entry : kMenuEntries) {
        if (!entry.run) {
            auto* alerts = new AlertsMenu(*popupMenu_, state_);
            connect(alerts, &AlertsMenu::turnedOn, this, &WindowChrome::alertsTurnedOn);
            continue;
        }
        QAction* action = popupMenu_->addAction(QString::fromUtf8(entry.text));
        action->setObjectName(QString::fromLatin1(entry.name));
        connect(action, &QAction::triggered, this, [this, run = entry.run] { (this->*run)(); });
    }

    // After the note, before the calendar: the buttons in the order they stand.
    QWidget::setTabOrder(minimizeButton_, onTopButton_);
    QWidget::setTabOrder(onTopButton_, menuButton_);
    dayView_.insertInTabOrder({minimizeButton_, onTopButton_, menuButton_});

    frame_ = std::make_unique<WindowFrame>(&window_, true);
    for (QWidget* button : {minimizeButton_, onTopButton_, menuButton_})
        frame_->addSurface(button, nullptr);
    dayView_.attachFrame(*frame_);

    placeButtons();
    new ShortcutKeys(window_, *this);
}

WindowChrome::~WindowChrome() = default;

QSystemTrayIcon& WindowChrome::trayIcon() {
    if (!trayIcon_) {
        trayIcon_ = new QSystemTrayIcon(appIcon(), this);
        trayIcon_->setObjectName(QStringLiteral("trayIcon"));
        trayIcon_->setToolTip(QStringLiteral("Pellory"));
        connect(trayIcon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason why) {
                    if (why == QSystemTrayIcon::Trigger)
                        restoreFromTray();
                    else if (why == QSystemTrayIcon::Context)
                        popupMenu_->popup(QCursor::pos());
                });
    }
    return *trayIcon_;
}

void WindowChrome::placeButtons() {
    const QSize client = window_.size();
    placeControl(*minimizeButton_, kMainWindowGeometry.minimizeButton, client);
    placeControl(*onTopButton_, kMainWindowGeometry.onTopButton, client);
    placeControl(*menuButton_, kMainWindowGeometry.menuButton, client);
}

void WindowChrome::windowShown() {
    if (shown_)
        return;
    shown_ = true;
    if (staysOnTopAvailable && !staysOnTopAvailable()) {
        // The pin shows the setting, which the file keeps, but cannot change what it cannot do.
        onTopButton_->setEnabled(false);
        onTopButton_->setToolTip(QString::fromLatin1(kNoStayingOnTop));
    }
    // The button shows the setting pressed. The native window exists by now but is not mapped
    // yet.
    if (state_.onTop && !onTopButton_->isChecked()) {
        onTopButton_->setChecked(true);
        toggleStayOnTop();
    }
}

void WindowChrome::checkTray() {
    if (trayIcon_ && trayIcon_->isVisible() && window_.isHidden() && trayAvailable &&
        !trayAvailable())
        restoreFromTray();
}

void WindowChrome::showTrayMessage(const QString& title, const QString& body) {
    if (!trayAvailable || !trayAvailable())
        return;
    // The balloon needs the icon in the notification area; an icon put there only for it leaves
    // with it, unless the window has gone to the notification area meanwhile.
    QSystemTrayIcon& icon = trayIcon();
    if (!icon.isVisible()) {
        icon.show();
        QTimer::singleShot(kTrayMessageMs, this, [this] {
            if (window_.isVisible())
                trayIcon_->hide();
        });
    }
    icon.showMessage(title, body, appIcon(), kTrayMessageMs);
}

void WindowChrome::minimizeWindow() {
    // Without a notification area a hidden window could not come back: the taskbar it is.
    if (!state_.minimizeToTray || !trayAvailable || !trayAvailable()) {
        window_.showMinimized();
        return;
    }
    window_.hide();
    window_.setWindowState(window_.windowState() | Qt::WindowMinimized);
    trayIcon().show();
}

void WindowChrome::restoreFromTray() {
    if (trayIcon_)
        trayIcon_->hide();
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
    // The window manager forgets the stay-on-top state of a window that was withdrawn; the
    // window comes back with the state that onTopButton_ shows.
    if (onTopButton_->isChecked()) {
        setStaysOnTop(window_, false);
        setStaysOnTop(window_, true);
    }
}

void WindowChrome::toggleStayOnTop() {
    const bool on = onTopButton_->isChecked();
    state_.onTop = on;
    setStaysOnTop(window_, on);
}

QPoint WindowChrome::menuPosition() const {
    return menuButton_->mapToGlobal(QPoint(0, 0)) + kMenuOffset;
}

void WindowChrome::openPopupMenu() {
    popupMenu_->popup(menuPosition());
}

void WindowChrome::openPopupMenuFromKeyboard() {
    // Where the menu button opens it, with its first item chosen, so that the arrows, Enter and
    // the access keys work at once.
    popupMenu_->popup(menuPosition());
    if (!popupMenu_->actions().isEmpty())
        popupMenu_->setActiveAction(popupMenu_->actions().first());
}

std::span<const WindowChrome::KeyCommand> WindowChrome::keyCommands() {
    return kKeyCommands;
}

const WindowChrome::KeyCommand* WindowChrome::commandFor(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad's flag says where a key is, not what it means.
    modifiers &= ~Qt::KeypadModifier;
    for (const KeyCommand& command : kKeyCommands) {
        if (command.key != key)
            continue;
        if (command.exact ? modifiers == command.modifiers
                          : (modifiers & command.modifiers) == command.modifiers)
            return &command;
    }
    return nullptr;
}

void WindowChrome::run(Command command) {
    switch (command) {
    case Command::PreviousDay:
        dayView_.stepDay(-1);
        break;
    case Command::NextDay:
        dayView_.stepDay(1);
        break;
    case Command::About:
        showAbout();
        break;
    case Command::Options:
        showOptions();
        break;
    case Command::Exit:
        exitProgram();
        break;
    case Command::Today:
        dayView_.todayLabelClicked();
        break;
    case Command::Minimise:
        minimizeWindow();
        break;
    case Command::KeepOnTop:
        // As a click: the button toggles first and shows the state; a disabled one does nothing.
        if (onTopButton_->isEnabled())
            onTopButton_->click();
        break;
    case Command::Menu:
        openPopupMenuFromKeyboard();
        break;
    case Command::FeedAddress:
        showFeedAddress();
        break;
    }
}

OptionsDialog& WindowChrome::optionsDialog() {
    if (!optionsDialog_) {
        optionsDialog_ = new OptionsDialog(
            state_, [this] { dayView_.showDay(); }, &window_);
        optionsDialog_->setObjectName(QStringLiteral("optionsDialog"));
        optionsDialog_->trayAvailable = [this] { return !trayAvailable || trayAvailable(); };
    }
    return *optionsDialog_;
}

void WindowChrome::showOptions() {
    OptionsDialog& dialog = optionsDialog();
    dialog.fillFromSettings();
    dialog.centreOn(window_.geometry());
    prompter_.runModal(&dialog);
}

FeedAddressDialog& WindowChrome::feedAddressDialog() {
    if (!feedAddressDialog_) {
        feedAddressDialog_ = new FeedAddressDialog(&window_);
        feedAddressDialog_->setObjectName(QStringLiteral("feedAddressDialog"));
    }
    return *feedAddressDialog_;
}

void WindowChrome::showFeedAddress() {
    FeedAddressDialog& dialog = feedAddressDialog();
    dialog.showAddress(state_.feedUrl);
    if (prompter_.runModal(&dialog) == QDialog::Accepted)
        emit feedUrlChosen(dialog.chosenUrl());
}

QString WindowChrome::aboutText() {
    return QString::fromUtf8(kAppTitle) +
           QStringLiteral("\r\nThe trading week at a glance \u2014 News and Notes\r\n\r\n"
                          "Contacts: pellory@example.org");
}

void WindowChrome::showAbout() {
    prompter_.showMessage(&window_, BoxKind::Information, QStringLiteral("Information"),
                          aboutText());
}

void WindowChrome::exitProgram() {
    window_.close();
}

} // namespace pellory::ui
