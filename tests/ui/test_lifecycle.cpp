// Creation, first activation, the tick, notes across day changes and the close with its save.

#include "window_support.h"

#include "desktop/session_end.h"
#include "feed/refresh_worker.h"
#include "ui/day_view.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace pellory::test {
namespace {

namespace fs = std::filesystem;
const LocalTime kNow = at(2016, 3, 9, 12, 0);
const QString kTitle = titleWithVersion();

void showDay(ui::MainWindow& w, Day day) {
    static_cast<ui::DayCalendar*>(controls(w).calendar)->setDate(day);
    w.dayView().showDay();
}

TEST(Lifecycle, CreationSetsTitlesAndReadsTheSettingsFile) {
    WindowHarness h(kNow);
    h.writeIni("[Config]\r\nHighNews=0\r\n[Notes]\r\nNotes=1\r\nn1d=3/9/2016\r\nn1=4869\r\n");
    auto& w = h.start();
    // A display name would be appended to the titles of the About box and the dialog.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), kTitle);
    EXPECT_EQ(w.windowTitle(), kTitle);
    EXPECT_EQ(h.state.settingsPath, h.dir() + "/Pellory.ini");
    EXPECT_FALSE(h.state.highNews);
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "Hi"); // today's note is there from the start
    EXPECT_TRUE(h.prompter.boxes.empty());
    EXPECT_TRUE(controls(w).tickTimer->isActive());
    EXPECT_EQ(controls(w).tickTimer->interval(), 1000);
    ASSERT_NE(w.worker(), nullptr);
}

TEST(Lifecycle, FirstActivationRunsOnceHoweverOftenActivationIsReported) {
    WindowHarness h(kNow);
    auto& w = h.start();
    pellory::RefreshWorker* worker = w.worker();
    typeText(controls(w).noteEdit, "typed");
    h.clock.advanceSeconds(86400); // a later activation must not move the calendar either
    w.activateOnce();
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&w, &activation);
    w.hide();
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "typed");
    EXPECT_EQ(w.worker(), worker);
    EXPECT_EQ(h.state.currentDay, dayAt(2016, 3, 9));
}

TEST(Lifecycle, EmptyCacheShowsDownloadingUntilTheFirstFetchFillsTheGrid) {
    WindowHarness h(kNow);
    h.transport.setBody(feedXml(feedDay("03-09-2016", 7)));
    h.transport.hold();
    auto& w = h.start();
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Downloading news...");
    // The first tick (LastUpdate 0) starts the fetch; the window keeps ticking meanwhile.
    ASSERT_TRUE(waitFor([&] { return h.transport.fetches() == 1; }, 3000));
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Downloading news...");
    h.transport.release();
    ASSERT_TRUE(waitFor([&] { return controls(w).newsGrid->rowCount() == 7; }, 5000));
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Event 0");
    EXPECT_EQ(h.state.lastUpdate, kNow);
    EXPECT_EQ(w.dayView().rowColors().size(), 7u);
    // The fed events keep their afternoon times: each row at its hour, and at noon the first
    // one is the next to come, highlighted.
    const char* const times[] = {"1:00 pm", "2:00 pm", "3:00 pm", "4:00 pm",
                                 "5:00 pm", "6:00 pm", "7:00 pm"};
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(controls(w).newsGrid->cell(1, row), times[row]) << "row " << row;
        EXPECT_EQ(controls(w).newsGrid->cell(3, row), QString("Event %1").arg(row));
    }
    EXPECT_EQ(h.state.newsList[0].datetime, utcAt(2016, 3, 9, 13, 0));
    // The next tick's highlight.
    EXPECT_TRUE(waitFor([&] { return w.dayView().nextRow() == 0; }, 3000));
}

TEST(Lifecycle, FailedFirstFetchSaysSoUntilAFetchSucceeds) {
    WindowHarness h(kNow);
    h.transport.setBody("<not a feed");
    auto& w = h.start();
    ui::NewsGrid* grid = controls(w).newsGrid;
    EXPECT_EQ(grid->cell(3, 0), "Downloading news...");
    // A feed that could not be read is no quiet day: the row says so, its tooltip says why.
    ASSERT_TRUE(waitFor([&] { return grid->cell(3, 0) == "News could not be fetched"; }, 3000));
    EXPECT_EQ(h.state.lastUpdate, kTimeZero);
    EXPECT_TRUE(h.prompter.boxes.empty());
    EXPECT_TRUE(w.dayView().rowToolTip(0).contains("next try"))
        << w.dayView().rowToolTip(0).toStdString();
    // Another day of the week says the same; other weeks keep their own texts.
    showDay(w, dayAt(2016, 3, 11));
    EXPECT_EQ(grid->cell(3, 0), "News could not be fetched");
    showDay(w, dayAt(2016, 3, 16));
    EXPECT_EQ(grid->cell(3, 0), "News is not published yet");

    // The next try, after the wait that follows a failure, brings the week.
    h.transport.setBody(feedXml(feedDay("03-10-2016", 7)));
    h.clock.advanceSeconds(kFirstRetrySeconds + 1);
    showDay(w, dayAt(2016, 3, 9));
    ASSERT_TRUE(waitFor([&] { return grid->cell(3, 0) == "No News"; }, 5000))
        << grid->cell(3, 0).toStdString();
    showDay(w, dayAt(2016, 3, 10));
    EXPECT_EQ(grid->rowCount(), 7);
    EXPECT_EQ(grid->cell(3, 0), "Event 0");

    // A later failure with the week cached leaves a quiet day quiet.
    h.transport.setBody("<not a feed");
    h.clock.advanceSeconds(16 * 60);
    showDay(w, dayAt(2016, 3, 9));
    ASSERT_TRUE(waitFor([&] { return !w.worker()->lastError().empty(); }, 5000));
    EXPECT_EQ(grid->cell(3, 0), "No News");
}

TEST(Lifecycle, CachedEventsShowAtOnceWithoutTheDownloadNotice) {
    WindowHarness h(kNow);
    h.writeIni("[Config]\r\nGMTOffset=0\r\nLastUpdate=3/9/2016 11:59:00 AM\r\n[News]\r\nNews=1\r\n"
               "n1=Rate Decision|USD|1457532000|3\r\n"); // 2016-03-09 14:00 GMT
    h.transport.setBody("not xml");
    auto& w = h.start();
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Rate Decision");
    EXPECT_EQ(controls(w).newsGrid->cell(1, 0), "2:00 pm");
    // Two ticks: not due, so no fetch starts (a started one stays busy until collected) and
    // nothing is replaced.
    int ticks = 0;
    int fetchesStarted = 0;
    QObject::connect(controls(w).tickTimer, &QTimer::timeout, [&] {
        ++ticks;
        fetchesStarted += w.worker()->busy();
    });
    ASSERT_TRUE(waitFor([&] { return ticks >= 2; }, 10000));
    EXPECT_EQ(fetchesStarted, 0);
    EXPECT_EQ(h.transport.fetches(), 0);
    EXPECT_EQ(controls(w).newsGrid->cell(3, 0), "Rate Decision");
}

TEST(Lifecycle, NotesStayWithTheirDayAndAnEmptiedNoteIsRemoved) {
    WindowHarness h(kNow);
    auto& w = h.start();
    const Day dayA = dayAt(2016, 3, 9), dayB = dayAt(2016, 3, 10), dayC = dayAt(2016, 3, 11);
    typeText(controls(w).noteEdit, "alpha\nline");
    showDay(w, dayB);
    EXPECT_TRUE(controls(w).noteEdit->toPlainText().isEmpty());
    typeText(controls(w).noteEdit, "beta");
    showDay(w, dayC);
    showDay(w, dayA);
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "alpha\nline");
    ASSERT_EQ(h.state.notesList.size(), 2u);
    EXPECT_EQ(h.state.notesList[0].text, "alpha\r\nline");
    EXPECT_EQ(h.state.notesList[1].date, dayB);

    controls(w).noteEdit->clear();
    showDay(w, dayB);
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "beta");
    ASSERT_EQ(h.state.notesList.size(), 1u);
    EXPECT_EQ(h.state.notesList[0].date, dayB);
    showDay(w, dayA);
    EXPECT_TRUE(controls(w).noteEdit->toPlainText().isEmpty());

    // A click on "Today" returns to the clock's day whatever the calendar shows.
    showDay(w, dayC);
    EXPECT_EQ(controls(w).newsLabel->text(), "News for 3/11/2016");
    const QPoint p(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, p, controls(w).todayLabel->mapToGlobal(p),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, controls(w).todayLabel->mapToGlobal(p),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(controls(w).todayLabel, &press);
    EXPECT_EQ(h.state.currentDay, dayC); // the release clicks
    QCoreApplication::sendEvent(controls(w).todayLabel, &release);
    EXPECT_EQ(h.state.currentDay, dayA);
    EXPECT_EQ(controls(w).calendar->selectedDate(), QDate(2016, 3, 9));
    EXPECT_EQ(controls(w).newsLabel->text(), "News for Today");
}

TEST(Lifecycle, CloseWritesTheNoteTypedJustBefore) {
    WindowHarness h(kNow);
    auto& w = h.start();
    typeText(controls(w).noteEdit, "Hi\nthere");
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(w.closed());
    const std::string ini = h.readIni();
    EXPECT_NE(ini.find("[Notes]\r\nNotes=1\r\nn1d=3/9/2016\r\nn1=48690D0A7468657265\r\n"),
              std::string::npos)
        << ini;
    EXPECT_TRUE(h.state.notesList.empty());
    EXPECT_EQ(w.worker(), nullptr);
    EXPECT_FALSE(controls(w).tickTimer->isActive());
    EXPECT_TRUE(h.prompter.boxes.empty());
}

TEST(Lifecycle, FailedSaveKeepsTheWindowOpenAndASecondCloseSaves) {
    WindowHarness h(kNow);
    h.writeIni("[Config]\r\nHighNews=1\r\n");
    auto& w = h.start();
    typeText(controls(w).noteEdit, "keep me");
    fs::remove(h.iniPath());
    fs::create_directory(h.iniPath()); // neither readable nor replaceable, even for root

    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.closed());
    ASSERT_EQ(h.prompter.boxes.size(), 1u);
    EXPECT_EQ(h.prompter.boxes[0].kind, ui::BoxKind::Error);
    EXPECT_EQ(h.prompter.boxes[0].caption, kTitle);
    EXPECT_TRUE(h.prompter.boxes[0].text.contains("Pellory.ini"))
        << h.prompter.boxes[0].text.toStdString();
    ASSERT_EQ(h.state.notesList.size(), 1u);
    EXPECT_EQ(h.state.notesList[0].text, "keep me");
    EXPECT_NE(w.worker(), nullptr);
    EXPECT_TRUE(controls(w).tickTimer->isActive());
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "keep me");

    typeText(controls(w).noteEdit, " and more");
    fs::remove(h.iniPath());
    EXPECT_TRUE(w.close());
    EXPECT_NE(h.readIni().find("n1=6B656570206D6520616E64206D6F7265"), std::string::npos)
        << h.readIni();
    EXPECT_EQ(h.prompter.boxes.size(), 1u);
}

TEST(Lifecycle, UnreadableSettingsFileIsReportedAndLeftUntouched) {
    WindowHarness h(kNow);
    fs::create_directory(h.iniPath());
    fs::path inside = fs::path(h.iniPath()) / "keep";
    std::ofstream(inside) << "x";
    auto& w = h.start();
    ASSERT_EQ(h.prompter.boxes.size(), 1u);
    EXPECT_EQ(h.prompter.boxes[0].caption, kTitle);
    EXPECT_TRUE(h.state.settingsUnreadable);
    typeText(controls(w).noteEdit, "lost");
    EXPECT_TRUE(w.close()); // told, not saved, closed
    ASSERT_EQ(h.prompter.boxes.size(), 2u);
    EXPECT_TRUE(h.prompter.boxes[1].text.contains("untouched"));
    EXPECT_TRUE(fs::is_directory(h.iniPath()));
    EXPECT_TRUE(fs::exists(inside));
}

// Makes every later save fail as a full disk or a lost permission would: the settings path is a
// directory now.
void breakTheSettingsFile(const WindowHarness& h) {
    fs::remove(h.iniPath());
    fs::create_directory(h.iniPath());
}

std::string onlyRescueFile(const WindowHarness& h) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(h.dir() + "/state/pellory"))
        files.push_back(entry.path().string());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : files[0];
}

TEST(Lifecycle, ACloseWhoseSaveFailsOffersToQuitAfterWritingARescueCopy) {
    WindowHarness h(kNow);
    auto& w = h.start();
    breakTheSettingsFile(h);
    typeText(controls(w).noteEdit, "rescued");

    // Kept open: the box names the rescue copy, which holds the note.
    EXPECT_FALSE(w.close());
    ASSERT_EQ(h.prompter.boxes.size(), 1u);
    const std::string rescue = onlyRescueFile(h);
    EXPECT_TRUE(h.prompter.boxes[0].text.contains(QString::fromStdString(rescue)));
    EXPECT_FALSE(w.closed());
    std::ifstream in(rescue);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("n1=72657363756564"), std::string::npos) << text;
    EXPECT_EQ(fs::status(rescue).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Quit: the same rescue copy, refreshed, and the program ends.
    h.prompter.quitWhenOffered = true;
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(onlyRescueFile(h), rescue);
}

TEST(Lifecycle, AutosaveWritesATypedNoteAndSaysWhenSavingFails) {
    WindowHarness h(kNow);
    auto& w = h.start();
    typeText(controls(w).noteEdit, "first");
    ASSERT_TRUE(
        waitFor([&] { return h.readIni().find("n1=6669727374") != std::string::npos; }, 10000));
    EXPECT_FALSE(w.saveFailingSince());

    breakTheSettingsFile(h);
    typeText(controls(w).noteEdit, " second");
    ASSERT_TRUE(waitFor([&] { return w.saveFailingSince().has_value(); }, 10000));
    EXPECT_TRUE(h.prompter.boxes.empty()); // autosave never shows a box
    const QString tip = w.dayView().rowToolTip(0);
    EXPECT_TRUE(tip.contains("Saving fails since")) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromStdString(w.rescueFile()))) << tip.toStdString();

    // The disk is back: the next save clears the failure.
    fs::remove(h.iniPath());
    typeText(controls(w).noteEdit, "!");
    ASSERT_TRUE(waitFor([&] { return !w.saveFailingSince(); }, 10000));
    EXPECT_NE(h.readIni().find("n1=6669727374207365636F6E6421"), std::string::npos);
}

class SignalPath : public ::testing::TestWithParam<int> {};

TEST_P(SignalPath, TerminationSignalCommitsTheNoteSavesAndQuits) {
    WindowHarness h(kNow);
    auto& w = h.start();
    bool quit = false;
    int status = -1;
    desktop::SessionEnd sessionEnd(w.asEndedBySession(), [&](int code) {
        quit = true;
        status = code;
    });
    typeText(controls(w).noteEdit, "signal");
    std::raise(GetParam());
    ASSERT_TRUE(waitFor([&] { return quit; }, 3000));
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(status, 0);
    EXPECT_NE(h.readIni().find("n1=7369676E616C"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalPath, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// A closing terminal, or a session manager, sends two signals at once: the second waits for the
// save of the first, and the end comes once.
TEST(Lifecycle, TwoSignalsAtOnceSaveOnceAndEndOnce) {
    WindowHarness h(kNow);
    auto& w = h.start();
    int quits = 0;
    int status = -1;
    desktop::SessionEnd sessionEnd(w.asEndedBySession(), [&](int code) {
        ++quits;
        status = code;
    });
    typeText(controls(w).noteEdit, "pair");
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    ASSERT_TRUE(waitFor([&] { return quits > 0; }, 3000));
    std::raise(SIGINT); // one more after the end: remembered, nothing else
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(status, 0);
    EXPECT_NE(h.readIni().find("n1=70616972"), std::string::npos);
}

// The toolkit ends the process with exit() when the display goes: what was typed is in the state
// at every key, and the exit handler saves it, or writes the rescue copy, without the widgets.
TEST(Lifecycle, AnEndWithoutACloseSavesWhatWasTypedOrRescuesIt) {
    WindowHarness h(kNow);
    auto& w = h.start();
    typeText(controls(w).noteEdit, "typed");
    ASSERT_EQ(h.state.notesList.size(), 1u);
    EXPECT_EQ(h.state.notesList[0].text, "typed");
    w.saveAtExit();
    EXPECT_NE(h.readIni().find("n1=7479706564"), std::string::npos);

    // Nothing changed since: the file is not written again.
    fs::remove(h.iniPath());
    w.saveAtExit();
    EXPECT_FALSE(fs::exists(h.iniPath()));

    breakTheSettingsFile(h);
    typeText(controls(w).noteEdit, "!");
    w.saveAtExit();
    std::ifstream in(onlyRescueFile(h));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("n1=747970656421"), std::string::npos) << text;
}

TEST(Lifecycle, SessionCommitSavesWithoutClosing) {
    WindowHarness h(kNow);
    auto& w = h.start();
    typeText(controls(w).noteEdit, "session");
    EXPECT_TRUE(w.commitAndSave());
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(h.readIni().find("n1=73657373696F6E"), std::string::npos);
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "session");
}

} // namespace
} // namespace pellory::test
