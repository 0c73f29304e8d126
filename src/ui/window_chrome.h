#pragma once
// What stands around the day view on the borderless main window: the frame's move and resize
// zones, the three speed buttons, the popup menu, the notification-area icon, the window's
// shortcuts, the About box and the options dialog. Its controls are reached by object name.

#include "model/app_state.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMouseEvent;
class QSystemTrayIcon;
class QToolButton;
class QWidget;

namespace pellory::ui {

class AlertsMenu;
class DayView;
class Prompter;
class OptionsDialog;
class WindowFrame;

class WindowChrome : public QObject {
    Q_OBJECT

public:
    // Builds the chrome on `window`, over the day view it frames; reads nothing of `state` yet.
    WindowChrome(QWidget& window, AppState& state, Prompter& prompter, DayView& dayView);
    ~WindowChrome() override;

    void minimizeWindow();
    void toggleStayOnTop();
    void openPopupMenu();
    void restoreFromTray();
    void showOptions();
    void showAbout();
    void exitProgram();
    // Ctrl+Left/Right, Alt+A/P/X; returns true when the key was handled.
    bool handleShortcut(int key, Qt::KeyboardModifiers modifiers);
    // Where the popup menu opens for the menu button (global coordinates).
    QPoint menuPosition() const;
    // The text of the About box.
    static QString aboutText();

    // The options dialog, made hidden at its first use and kept.
    OptionsDialog& optionsDialog();
    // The notification-area icon, made hidden at its first use and kept: making it asks the
    // session bus for a notification host, which the first frame must not wait for.
    QSystemTrayIcon& trayIcon();
    WindowFrame& frame() { return *frame_; }
    // Whether the desktop has a notification area; tests replace it.
    std::function<bool()> trayAvailable;
    // Whether the window system lets a window stay on top (not a Wayland compositor); asked at
    // the window's first show. Tests replace it.
    std::function<bool()> staysOnTopAvailable;

    // The window's first show: the settings, read after the chrome was built, may ask for the
    // window on top.
    void windowShown();
    // The speed buttons keep their distance to the right edge.
    void placeButtons();
    // The tick's check: a notification area that went away takes the icon with it, and the
    // window comes back.
    void checkTray();
    // An alert's balloon from the notification-area icon, when there is an area.
    void showTrayMessage(const QString& title, const QString& body);

    // The window's own mouse events over its background; true when the frame took them.
    bool mousePress(QMouseEvent* event);
    bool mouseMove(QMouseEvent* event);
    bool mouseRelease(QMouseEvent* event);

signals:
    // Alerts were turned on from the menu.
    void alertsTurnedOn();

private:
    QWidget& window_;
    AppState& state_;
    Prompter& prompter_;
    DayView& dayView_;

    QToolButton* minimizeButton_ = nullptr;
    QToolButton* onTopButton_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QAction* optionsAction_ = nullptr;
    AlertsMenu* alertsMenu_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    OptionsDialog* optionsDialog_ = nullptr;
    std::unique_ptr<WindowFrame> frame_;
    bool shown_ = false;
};

} // namespace pellory::ui
