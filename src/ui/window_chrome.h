#pragma once
// What stands around the day view on the borderless main window: the frame's move and resize
// zones, the three tool buttons, the popup menu, the notification-area icon, the window's
// shortcuts, the About box and the options dialog. Its controls are reached by object name.

#include "model/app_state.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <string>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QToolButton;
class QWidget;

namespace pellory::ui {

class AlertsMenu;
class DayView;
class FeedAddressDialog;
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
    void showFeedAddress();
    void exitProgram();
    // The menu opened by a key: at the menu button, its first item chosen.
    void openPopupMenuFromKeyboard();

    // What the window's keys do.
    enum class Command {
        PreviousDay,
        NextDay,
        About,
        Options,
        Exit,
        Today,
        Minimise,
        KeepOnTop,
        Menu,
        FeedAddress
    };
    // One key of the window: the key, its modifiers (exactly those, or at least those), what it
    // does and, for people, in a few words.
    struct KeyCommand {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool exact;
        Command command;
        const char* what;
    };
    // Every key of the window, in the order they are tried.
    static std::span<const KeyCommand> keyCommands();
    // The command a key press runs; nullptr for keys that go on to the focused control.
    static const KeyCommand* commandFor(int key, Qt::KeyboardModifiers modifiers);
    void run(Command command);
    // Where the popup menu opens for the menu button (global coordinates).
    QPoint menuPosition() const;
    // The text of the About box.
    static QString aboutText();

    // The options dialog, made hidden at its first use and kept.
    OptionsDialog& optionsDialog();
    // The feed address dialog, made hidden at its first use and kept.
    FeedAddressDialog& feedAddressDialog();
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
    // The tool buttons keep their distance to the right edge.
    void placeButtons();
    // The tick's check: a notification area that went away takes the icon with it, and the
    // window comes back.
    void checkTray();
    // An alert's balloon from the notification-area icon, when there is an area.
    void showTrayMessage(const QString& title, const QString& body);

signals:
    // Alerts were turned on from the menu.
    void alertsTurnedOn();
    // The feed address dialog ended with OK: the address to use (empty: the built-in one).
    void feedUrlChosen(const std::string& url);

private:
    QWidget& window_;
    AppState& state_;
    Prompter& prompter_;
    DayView& dayView_;

    QToolButton* minimizeButton_ = nullptr;
    QToolButton* onTopButton_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    OptionsDialog* optionsDialog_ = nullptr;
    FeedAddressDialog* feedAddressDialog_ = nullptr;
    std::unique_ptr<WindowFrame> frame_;
    bool shown_ = false;
};

} // namespace pellory::ui
