#pragma once
// A main window under test: a temporary directory as the start directory, a fixed clock, US
// formats, a feed transport that answers from memory and a prompter that records its boxes.

#include "fake_transports.h"
#include "temp_dir.h"
#include "test_dates.h"

#include "model/app_state.h"
#include "model/clock.h"
#include "model/locale_formats.h"
#include "ui/main_window.h"
#include "ui/prompter.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace pellory::ui {
class CheckListBox;
class DayCalendar;
class OptionsDialog;
class NewsGrid;
} // namespace pellory::ui

namespace pellory::test {

struct Box {
    ui::BoxKind kind;
    QString caption;
    QString text;
};

class RecordingPrompter : public ui::Prompter {
public:
    void showMessage(QWidget* parent, ui::BoxKind kind, const QString& caption,
                     const QString& text) override;
    int runModal(QDialog* dialog) override;
    // Recorded as a box too; answered with `quitWhenOffered`.
    bool offerQuit(QWidget* parent, const QString& caption, const QString& text) override;
    std::vector<Box> boxes;
    bool quitWhenOffered = false;
};

struct FeedEvent {
    std::string date; // MM-DD-YYYY
    std::string time; // 1:30pm
    std::string title;
    std::string country;
    std::string impact;
};
std::string feedXml(const std::vector<FeedEvent>& events);
// `count` distinct events on `date` (MM-DD-YYYY), six or more for a fetch that is accepted:
// "Event 0" at 1:00pm, "Event 1" at 2:00pm, ... "Event 10" at 11:00pm, then 1:30pm, 2:30pm, ...
// In the afternoon on purpose: with the harness's clock at noon they are all still to come.
std::vector<FeedEvent> feedDay(const std::string& date, int count);

// "Pellory <version> by Velkor": the window's title and the About box's first line.
QString titleWithVersion();

// Runs the event loop until `done` holds or `ms` pass; returns whether it held.
bool waitFor(const std::function<bool()>& done, int ms = 5000);
// Runs the event loop for `ms` milliseconds.
void spin(int ms);

// Sends key presses that type `text` into the widget.
void typeText(QWidget* widget, const QString& text);

// The main window's controls, found by their object names; a missing one fails the test.
struct MainControls {
    QLabel* todayLabel;
    QLabel* newsLabel;
    QFrame* calendarPanel;
    ui::DayCalendar* calendar;
    ui::NewsGrid* newsGrid;
    QLabel* infoLabel;
    QLabel* notesLabel;
    QFrame* notePanel;
    QPlainTextEdit* noteEdit;
    QTimer* tickTimer;
    QToolButton* minimizeButton;
    QToolButton* onTopButton;
    QToolButton* menuButton;
    QMenu* popupMenu;
    QAction* optionsAction;
    QAction* feedAddressAction;
    QAction* aboutAction;
    QAction* exitAction;
    QMenu* alertsMenu;
    QAction* alertsOff;
    QAction* alertsHigh;
    QAction* alertsHighMedium;
    std::array<QAction*, 4> alertMinutes; // 1, 5, 15 and 30 minutes before
    QSystemTrayIcon* trayIcon;
};
MainControls controls(const QWidget& window);

// The options dialog's controls, found the same way.
struct OptionsControls {
    QLabel* headerLabel;
    QGroupBox* newsGroup;
    QCheckBox* highBox;
    QCheckBox* mediumBox;
    QCheckBox* lowBox;
    QCheckBox* holidaysBox;
    QLabel* currenciesLabel;
    ui::CheckListBox* currencyList;
    QLabel* intervalLabel;
    QComboBox* intervalBox;
    QCheckBox* trayBox;
    QToolButton* okButton;
    QToolButton* cancelButton;
};
OptionsControls controls(const ui::OptionsDialog& dialog);

class WindowHarness {
public:
    // Boxes and dialogs go to the harness's own prompter, or to `prompter`.
    explicit WindowHarness(LocalTime now);
    WindowHarness(LocalTime now, RecordingPrompter& prompter);
    ~WindowHarness();

    std::string dir() const { return dir_.path(); }
    std::string iniPath() const { return dir() + "/Pellory.ini"; }
    void writeIni(const std::string& text) const;
    std::string readIni() const;

    // Constructs the window (creation reads the settings file); events use local = feed time
    // unless zoneRules is set.
    ui::MainWindow& create();
    // Appends an event (feed time = local time); keep calls in time order.
    void addEvent(LocalTime local, const std::string& country, const std::string& title,
                  std::uint8_t impact);
    // Creates the window when needed, shows it and runs the first activation.
    ui::MainWindow& start();

    ui::MainWindow& window() { return *window_; }
    bool created() const { return window_ != nullptr; }
    QImage gridImage() const;
    // A pixel of the grid's client area (viewport coordinates).
    QColor gridPixel(const QImage& image, int x, int y) const;

    AppState state;
    FixedClock clock;
    LocaleFormats formats = LocaleFormats::usLike();
    HoldableTransport transport;
    // When set, the window fetches through this one instead of `transport`.
    FeedTransport* realTransport = nullptr;
    // Unless set, GMTOffset is 0 after the settings file is read, so that events added by
    // addEvent() show at the time given, whatever the machine's zone.
    bool zoneRules = false;
    RecordingPrompter& prompter;

private:
    RecordingPrompter ownPrompter_;
    TempDir dir_;
    std::unique_ptr<ui::MainWindow> window_;
};

// The smallest rectangle that holds every pixel of `image` in the colour `ink`.
QRect inkBox(const QImage& image, QRgb ink);

} // namespace pellory::test
