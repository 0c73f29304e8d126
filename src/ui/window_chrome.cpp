#include "ui/window_chrome.h"

#include "ui/alerts_menu.h"
#include "ui/app_icon.h"
#include "ui/crisp.h"
#include "ui/day_view.h"
#include "ui/glyphs.h"
#include "ui/options_dialog.h"
#include "ui/platform_choice.h"
#include "ui/prompter.h"
#include "ui/window_frame.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace pellory::ui {

namespace {

constexpr QPoint kMenuOffset{-75, 21};
// The speed buttons' distances from the right edge, as designed at a width of 615.
constexpr int kMinimizeFromRight = 615 - 535;
constexpr int kOnTopFromRight = 615 - 559;
constexpr int kMenuFromRight = 615 - 583;
constexpr int kButtonTop = 2;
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
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim our keys, so that no shortcut elsewhere takes them before the key press.
            if (isOurs(key->key(), key->modifiers())) {
                key->accept();
                return true;
            }
            return false;
        }
        return chrome_.handleShortcut(key->key(), key->modifiers());
    }

private:
    static bool isOurs(int key, Qt::KeyboardModifiers modifiers) {
        const bool dayKey =
            (modifiers & Qt::ControlModifier) && (key == Qt::Key_Left || key == Qt::Key_Right);
        const bool menuKey = (modifiers & Qt::AltModifier) &&
                             (key == Qt::Key_A || key == Qt::Key_P || key == Qt::Key_X);
        return dayKey || menuKey;
    }

    QWidget& window_;
    WindowChrome& chrome_;
};

// A speed button whose glyph is pixel art: the style draws the button, the glyph goes on whole
// device pixels at any scale of the screen.
class GlyphButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QIcon glyph = option.icon;
        option.icon = QIcon();
        p.drawComplexControl(QStyle::CC_ToolButton, option);
        const QIcon::Mode mode = !(option.state & QStyle::State_Enabled)    ? QIcon::Disabled
                                 : (option.state & QStyle::State_MouseOver) ? QIcon::Active
                                                                            : QIcon::Normal;
        const QIcon::State state = (option.state & QStyle::State_On) ? QIcon::On : QIcon::Off;
        const QImage art = glyph.pixmap(option.iconSize, 1.0, mode, state).toImage();
        paintPixelArt(
            p, QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, option.iconSize, rect()),
            art);
    }
};

// While the mouse holds the released button down it shows its "being clicked" glyph, the
// standing pin, which the icon keeps as its On state.
class PinButton : public GlyphButton {
public:
    using GlyphButton::GlyphButton;

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override {
        QToolButton::initStyleOption(option);
        if (isDown())
            option->state |= QStyle::State_On;
    }
};

QToolButton* speedButton(QToolButton* button, const char* name, const QString& tip,
                         const QIcon& glyph, QSize size) {
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    // Tooltips stay a minute, program-wide; Qt's default hides them after about ten seconds.
    button->setToolTipDuration(60000);
    button->setIcon(glyph);
    button->setIconSize(size);
    button->resize(23, 22);
    return button;
}

QAction* menuItem(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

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
    staysOnTopAvailable = [] { return !onNativeWayland(); };

    minimizeButton_ = speedButton(new GlyphButton(&window_), "minimizeButton",
                                  QStringLiteral("Minimize"), minimizeIcon(), QSize(9, 16));
    onTopButton_ = speedButton(new PinButton(&window_), "onTopButton",
                               QStringLiteral("Always on top"), onTopIcon(), QSize(9, 9));
    onTopButton_->setCheckable(true);
    menuButton_ = speedButton(new GlyphButton(&window_), "menuButton", QStringLiteral("Menu"),
                              menuIcon(), QSize(11, 6));
    connect(minimizeButton_, &QToolButton::clicked, this, [this] { minimizeWindow(); });
    connect(onTopButton_, &QToolButton::clicked, this, [this] { toggleStayOnTop(); });
    connect(menuButton_, &QToolButton::clicked, this, [this] { openPopupMenu(); });

    popupMenu_ = new QMenu(&window_);
    popupMenu_->setObjectName(QStringLiteral("popupMenu"));
    optionsAction_ = menuItem(popupMenu_, "optionsAction", QStringLiteral("O&ptions"));
    alertsMenu_ = new AlertsMenu(*popupMenu_, state_);
    connect(alertsMenu_, &AlertsMenu::turnedOn, this, &WindowChrome::alertsTurnedOn);
    aboutAction_ = menuItem(popupMenu_, "aboutAction", QStringLiteral("&About"));
    exitAction_ = menuItem(popupMenu_, "exitAction", QStringLiteral("E&xit"));
    connect(optionsAction_, &QAction::triggered, this, [this] { showOptions(); });
    connect(aboutAction_, &QAction::triggered, this, [this] { showAbout(); });
    connect(exitAction_, &QAction::triggered, this, [this] { exitProgram(); });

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
    const int width = window_.width();
    minimizeButton_->move(width - kMinimizeFromRight, kButtonTop);
    onTopButton_->move(width - kOnTopFromRight, kButtonTop);
    menuButton_->move(width - kMenuFromRight, kButtonTop);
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

bool WindowChrome::mousePress(QMouseEvent* event) {
    return frame_->mousePress(event);
}

bool WindowChrome::mouseMove(QMouseEvent* event) {
    return frame_->mouseMove(event);
}

bool WindowChrome::mouseRelease(QMouseEvent* event) {
    return frame_->mouseRelease(event);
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

bool WindowChrome::handleShortcut(int key, Qt::KeyboardModifiers modifiers) {
    bool handled = false;
    if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        dayView_.stepDay(key == Qt::Key_Left ? -1 : 1);
        handled = true;
    }
    if (modifiers & Qt::AltModifier) {
        switch (key) {
        case Qt::Key_A:
            showAbout();
            handled = true;
            break;
        case Qt::Key_P:
            showOptions();
            handled = true;
            break;
        case Qt::Key_X:
            exitProgram();
            handled = true;
            break;
        default:
            break;
        }
    }
    return handled;
}

} // namespace pellory::ui
