/*
 * Test support for the main window and the options dialog: a prompter that records message boxes
 * instead of showing them, builders for feed XML, helpers that wait on the event loop, lookups of
 * controls by object name, and a harness that owns a window together with its clock, state and
 * folder. The harness builds the window lazily: create() makes it with settings loaded from the
 * harness's folder, and start() shows and activates it, creating it first if needed. Events given
 * to addEvent before start() go into state.newsList, which the window then shows. Each controls()
 * lookup that finds nothing records a non-fatal failure and leaves a null pointer in its place.
 */
#include "window_support.h"

#include "model/version.h"
#include "ui/options_dialog.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pellory::test {

void RecordingPrompter::showMessage(QWidget*, ui::BoxKind kind, const QString& caption,
                                    const QString& text) {
    // Boxes are kept in the order they were shown, so a test can check each one's kind, caption
    // and text.
    boxes.push_back({kind, caption, text});
}

int RecordingPrompter::runModal(QDialog*) {
    // No dialog is run; every modal call answers 0 at once.
    return 0;
}

bool RecordingPrompter::offerQuit(QWidget*, const QString& caption, const QString& text) {
    // An offer to quit is recorded as an Error box, and the answer is whatever the test set in
    // quitWhenOffered.
    boxes.push_back({ui::BoxKind::Error, caption, text});
    return quitWhenOffered;
}

std::string feedXml(const std::vector<FeedEvent>& events) {
    // Writes one event element per entry, in the given order, inside a single weeklyevents root.
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<weeklyevents>\n";
    for (const auto& e : events)
        out << "<event><title>" << e.title << "</title><country>" << e.country << "</country><date>"
            << e.date << "</date><time>" << e.time << "</time><impact>" << e.impact
            << "</impact></event>\n";
    out << "</weeklyevents>\n";
    return out.str();
}

std::vector<FeedEvent> feedDay(const std::string& date, int count) {
    static const char* const impacts[] = {"High", "Medium", "Low", "Holiday"};
    std::vector<FeedEvent> events;
    for (int i = 0; i < count; ++i)
        events.push_back({date, std::to_string(1 + i % 11) + ":" + (i < 11 ? "00" : "30") + "pm",
                          "Event " + std::to_string(i), "USD", impacts[i % 4]});
    return events;
}

QString titleWithVersion() {
    return QStringLiteral("Pellory %1 by Velkor").arg(QString::fromLatin1(kVersionText));
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    // The condition is tested before any events are pumped, so one that already holds returns true
    // at once. Each turn pumps events for up to 20 ms and then sleeps 2 ms, and the function
    // returns false once the deadline passes.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void spin(int ms) {
    // The condition never holds, so this pumps events for the whole of `ms`.
    waitFor([] { return false; }, ms);
}

void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        // A letter's key code is its upper-case character. A newline is sent as Return carrying
        // "\r". The events go straight to `widget`, not to whichever widget has focus.
        const int key = c == u'\n' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        const QString t = c == u'\n' ? QStringLiteral("\r") : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

namespace {
template <class T> T* named(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    // Searches every descendant by object name. When nothing is found, the test goes on and the
    // caller receives null.
    if (!found)
        ADD_FAILURE() << "the window has no control named " << name;
    return found;
}
} // namespace

MainControls controls(const QWidget& w) {
    return {
        named<QLabel>(w, "todayLabel"),
        named<QLabel>(w, "newsLabel"),
        named<QFrame>(w, "calendarPanel"),
        named<ui::DayCalendar>(w, "calendar"),
        named<ui::NewsGrid>(w, "newsGrid"),
        named<QLabel>(w, "infoLabel"),
        named<QLabel>(w, "notesLabel"),
        named<QFrame>(w, "notePanel"),
        named<QPlainTextEdit>(w, "noteEdit"),
        named<QTimer>(w, "tickTimer"),
        named<QToolButton>(w, "minimizeButton"),
        named<QToolButton>(w, "onTopButton"),
        named<QToolButton>(w, "menuButton"),
        named<QMenu>(w, "popupMenu"),
        named<QAction>(w, "optionsAction"),
        named<QAction>(w, "feedAddressAction"),
        named<QAction>(w, "aboutAction"),
        named<QAction>(w, "exitAction"),
        named<QMenu>(w, "alertsMenu"),
        named<QAction>(w, "alertsOff"),
        named<QAction>(w, "alertsHigh"),
        named<QAction>(w, "alertsHighMedium"),
        {named<QAction>(w, "alertMinutes1"), named<QAction>(w, "alertMinutes5"),
         named<QAction>(w, "alertMinutes15"), named<QAction>(w, "alertMinutes30")},
        named<QSystemTrayIcon>(w, "trayIcon"),
    };
}

OptionsControls controls(const ui::OptionsDialog& d) {
    return {
        named<QLabel>(d, "headerLabel"),       named<QGroupBox>(d, "newsGroup"),
        named<QCheckBox>(d, "highBox"),        named<QCheckBox>(d, "mediumBox"),
        named<QCheckBox>(d, "lowBox"),         named<QCheckBox>(d, "holidaysBox"),
        named<QLabel>(d, "currenciesLabel"),   named<ui::CheckListBox>(d, "currencyList"),
        named<QLabel>(d, "intervalLabel"),     named<QComboBox>(d, "intervalBox"),
        named<QCheckBox>(d, "trayBox"),        named<QToolButton>(d, "okButton"),
        named<QToolButton>(d, "cancelButton"),
    };
}

WindowHarness::WindowHarness(LocalTime now) : WindowHarness(now, ownPrompter_) {}

// The clock reads `now` as UTC, so that with GMTOffset 0 it is also the local time shown.
WindowHarness::WindowHarness(LocalTime now, RecordingPrompter& prompter)
    : clock(sameReadingUtc(now)), prompter(prompter) {}

WindowHarness::~WindowHarness() {
    // Closing is a test's business; a window left open is destroyed without saving.
    window_.reset();
}

void WindowHarness::writeIni(const std::string& text) const {
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(iniPath(), std::ios::binary) << text;
}

std::string WindowHarness::readIni() const {
    std::ifstream in(iniPath(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

ui::MainWindow& WindowHarness::create() {
    // A test that sets realTransport fetches through it; otherwise the harness's own transport is
    // used.
    FeedTransport& t = realTransport ? *realTransport : transport;
    window_ =
        std::make_unique<ui::MainWindow>(state, clock, formats, fetchThrough(t), prompter,
                                         ui::MainWindow::startSettingsLoad(state, formats, dir()));
    // A window that fetches for real reads only the address its test gave it: whatever listens
    // at the built-in one on this machine is no part of any test.
    if (realTransport && state.feedUrl.empty())
        ADD_FAILURE() << "a window with a real transport needs a FeedURL of its test's own";
    // Rescue copies stay inside the test's folder.
    window_->rescuePlaces = {dir() + "/state", "", ""};
    // Without zone rules, the offset is set to 0 after the settings have loaded, so the clock's
    // UTC reading is shown unchanged.
    if (!zoneRules)
        state.gmtOffset = 0;
    return *window_;
}

void WindowHarness::addEvent(LocalTime local, const std::string& country, const std::string& title,
                             std::uint8_t impact) {
    state.newsList.append({title, country, sameReadingUtc(local), impact});
}

ui::MainWindow& WindowHarness::start() {
    if (!window_)
        create();
    window_->show();
    window_->activateOnce();
    // A single pass of the event loop lets the window lay itself out and handle its activation
    // before the test looks at it.
    QCoreApplication::processEvents();
    return *window_;
}

QImage WindowHarness::gridImage() const {
    return controls(*window_).newsGrid->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor WindowHarness::gridPixel(const QImage& image, int x, int y) const {
    // The grid's 1-pixel border lies around its client area.
    return image.pixelColor(x + 1, y + 1);
}

// Only exact RGB matches with `ink` count, and the result is an empty rectangle when no pixel
// matches.
QRect inkBox(const QImage& image, QRgb ink) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == ink)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

} // namespace pellory::test
