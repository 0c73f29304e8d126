// The borderless frame and the window's commands: speed buttons, menu, notification-area icon,
// About box, shortcuts and the opening of the options dialog.

#include "ui/app_icon.h"
#include "ui/glyphs.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/prompter.h"
#include "ui/window_frame.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCursor>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

namespace pellory::ui {

namespace {

constexpr QPoint kMenuOffset{-75, 21};
// The speed buttons' distances from the right edge, as designed at a width of 615.
constexpr int kMinimizeFromRight = 615 - 535;
constexpr int kOnTopFromRight = 615 - 559;
constexpr int kMenuFromRight = 615 - 583;
constexpr int kButtonTop = 2;

// Sees every key of the application before the focused control, so that the note editor, which
// takes Ctrl+Left and Ctrl+Right for itself, cannot keep the day shortcuts from the window; the
// clicks on the information label; and the window's showing and resizing, before its handlers.
class FrameEvents : public QObject {
public:
    explicit FrameEvents(TfrmMain& main) : QObject(&main), main_(main) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return key(watched, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonRelease:
            if (watched == main_.linfo) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton &&
                    main_.linfo->rect().contains(mouse->position().toPoint()))
                    main_.linfoClick();
            }
            return false;
        case QEvent::Show:
            if (watched == &main_ && !shown_) {
                shown_ = true;
                applyOnTopSetting();
            }
            return false;
        case QEvent::Resize:
            if (watched == &main_)
                placeButtons();
            return false;
        default:
            return false;
        }
    }

    // The speed buttons keep their distance to the right edge.
    void placeButtons() {
        const int width = main_.width();
        if (main_.bminimize)
            main_.bminimize->move(width - kMinimizeFromRight, kButtonTop);
        if (main_.bontop)
            main_.bontop->move(width - kOnTopFromRight, kButtonTop);
        if (main_.bmenu)
            main_.bmenu->move(width - kMenuFromRight, kButtonTop);
    }

private:
    // The settings file, read after the frame was built, may ask for the window on top: the
    // button shows it pressed. The native window exists by now but is not mapped yet.
    void applyOnTopSetting() {
        if (main_.state().OnTop && main_.bontop && !main_.bontop->isChecked()) {
            main_.bontop->setChecked(true);
            main_.bontopClick();
        }
    }

    bool key(QObject* watched, QKeyEvent* event) {
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != &main_)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim our keys, so that no shortcut elsewhere takes them before the key press.
            if (isOurs(event->key(), event->modifiers())) {
                event->accept();
                return true;
            }
            return false;
        }
        return main_.FormShortCut(event->key(), event->modifiers());
    }

    static bool isOurs(int key, Qt::KeyboardModifiers modifiers) {
        const bool dayKey =
            (modifiers & Qt::ControlModifier) && (key == Qt::Key_Left || key == Qt::Key_Right);
        const bool menuKey = (modifiers & Qt::AltModifier) &&
                             (key == Qt::Key_A || key == Qt::Key_P || key == Qt::Key_X);
        return dayKey || menuKey;
    }

    TfrmMain& main_;
    bool shown_ = false;
};

// While the mouse holds the released button down it shows its "being clicked" glyph, the
// standing pin, which the icon keeps as its On state.
class PinButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override {
        QToolButton::initStyleOption(option);
        if (isDown())
            option->state |= QStyle::State_On;
    }
};

QToolButton* speedButton(QToolButton* button, const QString& tip, const QIcon& glyph, QSize size) {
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

void TfrmMain::buildFrame() {
    setWindowIcon(appIcon());
    trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

    bminimize = speedButton(new QToolButton(this), QStringLiteral("Minimize"), minimizeIcon(),
                            QSize(9, 16));
    bontop =
        speedButton(new PinButton(this), QStringLiteral("Always on top"), onTopIcon(), QSize(9, 9));
    bontop->setCheckable(true);
    bmenu = speedButton(new QToolButton(this), QStringLiteral("Menu"), menuIcon(), QSize(11, 6));
    connect(bminimize, &QToolButton::clicked, this, [this] { bminimizeClick(); });
    connect(bontop, &QToolButton::clicked, this, [this] { bontopClick(); });
    connect(bmenu, &QToolButton::clicked, this, [this] { bmenuClick(); });

    pm = new QMenu(this);
    poptions = pm->addAction(QStringLiteral("O&ptions"));
    buildAlertsMenu();
    pabout = pm->addAction(QStringLiteral("&About"));
    pexit = pm->addAction(QStringLiteral("E&xit"));
    connect(poptions, &QAction::triggered, this, [this] { poptionsClick(); });
    connect(pabout, &QAction::triggered, this, [this] { paboutClick(); });
    connect(pexit, &QAction::triggered, this, [this] { pexitClick(); });

    ti = new QSystemTrayIcon(appIcon(), this);
    ti->setToolTip(QStringLiteral("Pellory"));
    connect(ti, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger)
            tiClick();
        else if (why == QSystemTrayIcon::Context)
            pm->popup(QCursor::pos());
    });

    // A notification area that goes away takes the icon with it: the window comes back.
    connect(timer, &QTimer::timeout, this, [this] {
        if (ti->isVisible() && isHidden() && trayAvailable && !trayAvailable())
            tiClick();
    });

    frame_ = std::make_unique<WindowFrame>(this, true);
    const auto drags = [] { return true; };
    for (QLabel* label : {lnews, lnotes})
        if (label)
            frame_->addSurface(label, drags);
    if (linfo)
        frame_->addSurface(linfo, [this] { return linfo->toolTip().isEmpty(); });
    for (QWidget* clickOnly : {static_cast<QWidget*>(ltoday), static_cast<QWidget*>(bminimize),
                               static_cast<QWidget*>(bontop), static_cast<QWidget*>(bmenu)})
        if (clickOnly)
            frame_->addSurface(clickOnly, nullptr);
    // Everything else on the window (grid, calendar panel, note panel) has no resize zones.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool surface = child == ltoday || child == lnews || child == lnotes ||
                             child == linfo || child == bminimize || child == bontop ||
                             child == bmenu;
        if (!surface && !child->isWindow())
            frame_->addPlainChild(child);
    }

    auto* events = new FrameEvents(*this);
    events->placeButtons();
    // The application's filter runs before any filter of the focused control.
    qApp->installEventFilter(events);
}

bool TfrmMain::frameEventFilter(QObject*, QEvent*) {
    return false;
}
bool TfrmMain::frameMousePress(QMouseEvent* event) {
    return frame_ && frame_->mousePress(event);
}
bool TfrmMain::frameMouseMove(QMouseEvent* event) {
    return frame_ && frame_->mouseMove(event);
}
bool TfrmMain::frameMouseRelease(QMouseEvent* event) {
    return frame_ && frame_->mouseRelease(event);
}

void TfrmMain::bminimizeClick() {
    // Without a notification area a hidden window could not come back: the taskbar it is.
    if (!state().MinimizeToTray || !trayAvailable || !trayAvailable()) {
        showMinimized();
        return;
    }
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    ti->show();
}

void TfrmMain::tiClick() {
    ti->hide();
    showNormal();
    raise();
    activateWindow();
    // The window manager forgets the stay-on-top state of a window that was withdrawn; the
    // window comes back with the state that bontop shows.
    if (bontop->isChecked()) {
        setStaysOnTop(*this, false);
        setStaysOnTop(*this, true);
    }
}

void TfrmMain::bontopClick() {
    const bool on = bontop->isChecked();
    state().OnTop = on;
    setStaysOnTop(*this, on);
}

QPoint TfrmMain::menuPosition() const {
    return bmenu->mapToGlobal(QPoint(0, 0)) + kMenuOffset;
}

void TfrmMain::bmenuClick() {
    pm->popup(menuPosition());
}

void TfrmMain::poptionsClick() {
    // The entry point normally hands the dialog over; a window made without one makes its own.
    if (!frmOptions)
        frmOptions = new TfrmOptions(
            state(), [this] { calClick(); }, this);
    frmOptions->fillFromSettings();
    frmOptions->centreOn(geometry());
    prompter().runModal(frmOptions);
}

QString TfrmMain::aboutText() {
    return QString::fromUtf8(kAppTitle) +
           QStringLiteral("\r\nThe trading week at a glance \u2014 News and Notes\r\n\r\n"
                          "Contacts: pellory@example.org");
}

void TfrmMain::paboutClick() {
    prompter().showMessage(this, BoxKind::Information, QStringLiteral("Information"), aboutText());
}

void TfrmMain::pexitClick() {
    close();
}

void TfrmMain::linfoClick() {
    const QString hint = linfo ? linfo->toolTip() : QString();
    if (!hint.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(hint));
}

bool TfrmMain::FormShortCut(int key, Qt::KeyboardModifiers modifiers) {
    bool handled = false;
    if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        cal->setSelectedDate(cal->selectedDate().addDays(key == Qt::Key_Left ? -1 : 1));
        calClick();
        handled = true;
    }
    if (modifiers & Qt::AltModifier) {
        switch (key) {
        case Qt::Key_A:
            paboutClick();
            handled = true;
            break;
        case Qt::Key_P:
            poptionsClick();
            handled = true;
            break;
        case Qt::Key_X:
            pexitClick();
            handled = true;
            break;
        default:
            break;
        }
    }
    return handled;
}

} // namespace pellory::ui
