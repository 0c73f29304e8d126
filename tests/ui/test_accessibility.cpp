// The window for people who do not use it as drawn: what assistive technology reads of each
// control, hover that never takes the keyboard from another window, and every command from the
// keyboard alone.

#include "frame_support.h"
#include "window_support.h"

#include "ui/day_view.h"
#include "ui/options_dialog.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"
#include "ui/window_chrome.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pellory::test {
namespace {

using namespace ui::testing;

// A Monday at 9:45, so the 10:15 sample event is the next one to come.
const LocalTime kNow = at(2026, 12, 14, 9, 45);

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Direct children's names in index order. For the calendar, the first four are header parts and
// the rest are day cells.
QStringList childNames(QAccessibleInterface* iface) {
    QStringList names;
    for (int k = 0; k < iface->childCount(); ++k)
        names << iface->child(k)->text(QAccessible::Name);
    return names;
}

// A day of events as the sample feed has it, with forecast and previous values on some.
void addSampleDay(WindowHarness& h) {
    // Each time is the UTC instant with the same reading as the wall-clock time. The expected rows
    // show it unchanged, with 14:30 read as "2:30 pm".
    const auto add = [&](int hour, int minute, const char* country, const char* title,
                         std::uint8_t impact, EventDetails details) {
        h.state.newsList.append(
            {title, country, sameReadingUtc(at(2026, 12, 14, hour, minute)), impact, details});
    };
    add(0, 0, "JPY", "Bank Holiday", impactHoliday, {});
    add(6, 0, "USD", "Non-Farm Employment Change", impactHigh, {"185K", "172K"});
    add(10, 15, "EUR", "CPI m/m", impactMedium, {"0.2%", "0.4%"});
    add(14, 30, "GBP", "Retail Sales m/m", impactLow, {"", "-0.1%"});
    // On the 16th, so stepping two days forward shows a day with exactly one row.
    h.state.newsList.append(
        {"GDP q/q", "JPY", sameReadingUtc(at(2026, 12, 16, 12, 15)), impactHigh, {"", "0.3%"}});
}

// The grid's name and rows follow the shown day. Each row reads every column in words and leaves
// out empty parts, as the GBP row has no forecast.
TEST(AccessibleWindow, GridRowsReadEveryColumnInWordsAndFollowTheDay) {
    WindowHarness h(kNow);
    h.create();
    addSampleDay(h);
    auto& w = h.start();
    QAccessibleInterface* grid = accessible(controls(w).newsGrid);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::List);
    EXPECT_EQ(grid->text(QAccessible::Name), "News for Today");
    // The holiday row reads "Holiday" in place of an impact level. The 10:15 row, the first after
    // kNow's 9:45, carries "next event".
    EXPECT_EQ(childNames(grid),
              QStringList({"12:00 am, JPY, Holiday, Bank Holiday",
                           "6:00 am, USD, High impact, Non-Farm Employment Change, forecast 185K, "
                           "previous 172K",
                           "10:15 am, EUR, Medium impact, CPI m/m, forecast 0.2%, previous "
                           "0.4%, next event",
                           "2:30 pm, GBP, Low impact, Retail Sales m/m, previous -0.1%"}));
    // Each row must be reachable every way: parent, indexOfChild and childAt at its centre all
    // agree with child(k).
    for (int k = 0; k < grid->childCount(); ++k) {
        QAccessibleInterface* row = grid->child(k);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->parent(), grid);
        EXPECT_EQ(grid->indexOfChild(row), k);
        // Where the row is drawn, so that a reader's pointer finds it.
        EXPECT_EQ(grid->childAt(row->rect().center().x(), row->rect().center().y()), row);
    }

    // Two days on: one row, another name; then a day without events reads as its status.
    w.dayView().stepDay(2);
    EXPECT_EQ(grid->text(QAccessible::Name), "News for 12/16/2026");
    EXPECT_EQ(childNames(grid),
              QStringList({"12:15 pm, JPY, High impact, GDP q/q, previous 0.3%"}));
    // The 17th has no events. The grid then has a single child reading the status, and child(1) is
    // null.
    w.dayView().stepDay(1);
    EXPECT_EQ(childNames(grid), QStringList({"No News"}));
    EXPECT_EQ(grid->child(1), nullptr);
}

// Checks the roles, names, descriptions and states that the frame, calendar, note and title
// buttons expose.
TEST(AccessibleWindow, FrameCalendarNoteAndButtonsAreNamed) {
    WindowHarness h(kNow);
    auto& w = h.start();
    QAccessibleInterface* frame = accessible(&w);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), titleWithVersion());

    // The calendar: its month, year and date, its title's parts, a cell per day.
    QAccessibleInterface* cal = accessible(controls(w).calendar);
    EXPECT_EQ(cal->role(), QAccessible::Table);
    EXPECT_EQ(cal->text(QAccessible::Name), "Calendar");
    EXPECT_EQ(cal->text(QAccessible::Description),
              "December 2026, Monday, 14 December 2026 selected");
    // Four header parts plus 42 day cells, six weeks of seven days.
    ASSERT_EQ(cal->childCount(), 4 + 42);
    EXPECT_EQ(childNames(cal).mid(0, 4),
              QStringList({"Previous month", "Next month", "December", "2026"}));
    QStringList selected;
    for (int k = 4; k < cal->childCount(); ++k) {
        QAccessibleInterface* cell = cal->child(k);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        if (cell->state().selected)
            selected << cell->text(QAccessible::Name);
    }
    // Exactly one cell is selected, the shown day.
    EXPECT_EQ(selected, QStringList({"Monday, 14 December 2026"}));
    // The first cell is the Monday before the first of the month (a day of November).
    EXPECT_EQ(cal->child(4)->text(QAccessible::Name), "Monday, 30 November 2026");
    // Keyboard focus on the calendar must surface as accessible focus on the selected day's cell.
    controls(w).calendar->setFocus(Qt::TabFocusReason);
    ASSERT_NE(cal->focusChild(), nullptr);
    EXPECT_EQ(cal->focusChild()->text(QAccessible::Name), "Monday, 14 December 2026");
    EXPECT_TRUE(cal->focusChild()->state().focused);

    // The note is named by its label and the label says it labels the note.
    QAccessibleInterface* note = accessible(controls(w).noteEdit);
    EXPECT_EQ(note->text(QAccessible::Name), "Notes for Today");
    // Read from the label's side; any Labelled target that is the note sets the flag.
    bool labels = false;
    for (const auto& [target, relation] :
         accessible(controls(w).notesLabel)->relations(QAccessible::Labelled))
        labels = labels || target->object() == controls(w).noteEdit;
    EXPECT_TRUE(labels);
    // Stepping back one day renames the note after the shown date.
    w.dayView().stepDay(-1);
    EXPECT_EQ(note->text(QAccessible::Name), "Notes for 12/13/2026");

    // The buttons: what they do, and the pin's state.
    const std::pair<QToolButton*, const char*> buttons[] = {
        {controls(w).minimizeButton, "Minimise"},
        {controls(w).onTopButton, "Keep on top"},
        {controls(w).menuButton, "Menu"}};
    // The accessible names are checked separately from the tooltips below, since the two texts are
    // spelled differently.
    for (const auto& [button, name] : buttons) {
        EXPECT_EQ(accessible(button)->text(QAccessible::Name), name);
        EXPECT_TRUE(accessible(button)->state().focusable) << name;
    }
    // The pin's checked state must reach assistive technology: one click turns it from false to
    // true.
    EXPECT_FALSE(accessible(controls(w).onTopButton)->state().checked);
    controls(w).onTopButton->click();
    EXPECT_TRUE(accessible(controls(w).onTopButton)->state().checked);
    // The tooltips keep their designed texts.
    EXPECT_EQ(controls(w).minimizeButton->toolTip(), "Minimize");
    EXPECT_EQ(controls(w).onTopButton->toolTip(), "Always on top");
}

TEST(AccessibleWindow, OptionsListAndIntervalAreNamed) {
    WindowHarness h(kNow);
    auto& w = h.start();
    ui::OptionsDialog& dialog = w.chrome().optionsDialog();
    EXPECT_EQ(accessible(controls(dialog).currencyList)->text(QAccessible::Name), "Currencies");
    // A drop-down's name is its choice; the label beside it names it through its relation.
    bool labelled = false;
    // Read from the drop-down's side, the reverse of the note's label check.
    for (const auto& [label, relation] :
         accessible(controls(dialog).intervalBox)->relations(QAccessible::Label))
        labelled = labelled || label->text(QAccessible::Name) == "Update News every";
    EXPECT_TRUE(labelled);
    EXPECT_EQ(accessible(controls(dialog).lowBox)->text(QAccessible::Name), "Low");
}

// ---- Hover ----

TEST(HoverFocus, OnlyTheActiveWindowGivesTheControlUnderThePointerTheFocus) {
    // With another window active, Enter on the note or the grid must neither activate this window
    // nor move its focus off the calendar.
    WindowHarness h(kNow);
    auto& w = h.start();
    w.activateWindow();
    // The test stops here if the window system never makes the window active.
    ASSERT_TRUE(waitFor([&] { return w.isActiveWindow(); }));
    controls(w).calendar->setFocus(Qt::TabFocusReason);

    // Another program's window in front: the pointer passes over the note and the grid.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another program"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitFor([&] { return other.isActiveWindow() && !w.isActiveWindow(); }));
    // The casts give the initializer list one element type.
    for (QWidget* hovered : {static_cast<QWidget*>(controls(w).noteEdit),
                             static_cast<QWidget*>(controls(w).newsGrid)}) {
        // Enter is sent directly, as the pointer entering the control would deliver it.
        // processEvents lets anything it posts run before the checks.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(hovered, &enter);
        processEvents();
        EXPECT_TRUE(other.isActiveWindow()) << hovered->objectName().toStdString();
        EXPECT_FALSE(w.isActiveWindow());
        EXPECT_EQ(w.focusWidget(), controls(w).calendar);
    }

    // Back in front, the pointer picks the control again.
    w.activateWindow();
    ASSERT_TRUE(waitFor([&] { return w.isActiveWindow(); }));
    QEvent enterNote(QEvent::Enter);
    QCoreApplication::sendEvent(controls(w).noteEdit, &enterNote);
    // With the window active, Enter moves focus at once, with no processEvents needed.
    EXPECT_EQ(w.focusWidget(), controls(w).noteEdit);
    QEvent enterGrid(QEvent::Enter);
    QCoreApplication::sendEvent(controls(w).newsGrid, &enterGrid);
    EXPECT_EQ(w.focusWidget(), controls(w).newsGrid);
    // Focus the pointer gave shows no keyboard focus mark; a key shows it.
    EXPECT_FALSE(controls(w).newsGrid->focusMarkShown());
    keyClick(controls(w).newsGrid, Qt::Key_Down);
    EXPECT_TRUE(controls(w).newsGrid->focusMarkShown());
}

// ---- The keyboard alone ----

class KeyboardOnly : public ::testing::Test {
protected:
    // Records the modal dialogs it is asked to run.
    class CountingPrompter : public RecordingPrompter {
    public:
        // Counts the dialog and returns 0 without running a modal loop, so the test goes on.
        int runModal(QDialog*) override {
            ++modals;
            return 0;
        }
        int modals = 0;
    };

    // prompter is declared before h, so it exists when h is constructed with it. Swapping the two
    // members would hand h an unconstructed object.
    KeyboardOnly() : h(kNow, prompter) {}

    // Returns the window even if it never became active; waitFor's result is not checked here.
    ui::MainWindow& start() {
        auto& w = h.start();
        w.activateWindow();
        waitFor([&] { return w.isActiveWindow(); });
        return w;
    }

    // A key as the window system delivers it, to the control that has the focus: the override
    // query first, then the press and the release, with the key's text.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers,
                      const QString& text = {}) {
        // The query starts ignored, as a delivered one does; a control accepts it only when it
        // claims the key for itself.
        QKeyEvent query(QEvent::ShortcutOverride, key, modifiers, text);
        query.ignore();
        QCoreApplication::sendEvent(target, &query);
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &down);
        QCoreApplication::sendEvent(target, &up);
        // Lets anything the key posted run before the caller checks the result.
        processEvents();
    }

    CountingPrompter prompter;
    WindowHarness h;
};

// One command to try: its key and modifiers, and a check given the harness and the count of modal
// dialogs.
struct KeyCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::function<bool(WindowHarness&, int modals)> done;
};

TEST_F(KeyboardOnly, EveryCommandHasAKeyThatWorksFromEveryControl) {
    // Check that the shown day is the given December 2026 day.
    const auto day = [](int d) {
        return [d](WindowHarness& w, int) { return w.state.currentDay == dayAt(2026, 12, d); };
    };
    // The menu counts as key-opened only when it is visible with Options highlighted.
    const auto menuOpen = [](WindowHarness& w, int) {
        QMenu* menu = controls(w.window()).popupMenu;
        return menu->isVisible() && menu->activeAction() == controls(w.window()).optionsAction;
    };
    // Ctrl+T and Ctrl+Shift+T differ only by Shift: today versus keep on top.
    const KeyCase cases[] = {
        {"previous day", Qt::Key_Left, Qt::ControlModifier, day(13)},
        {"next day", Qt::Key_Right, Qt::ControlModifier, day(15)},
        {"today", Qt::Key_T, Qt::ControlModifier, day(14)},
        {"About", Qt::Key_A, Qt::AltModifier,
         [](WindowHarness& w, int) { return w.prompter.boxes.size() == 1; }},
        {"Options", Qt::Key_P, Qt::AltModifier,
         [](WindowHarness&, int modals) { return modals == 1; }},
        {"Exit", Qt::Key_X, Qt::AltModifier,
         [](WindowHarness& w, int) { return w.window().closed(); }},
        {"Feed address", Qt::Key_F, Qt::AltModifier,
         [](WindowHarness& w, int modals) {
             return modals == 1 &&
                    w.window().findChild<QDialog*>(QStringLiteral("feedAddressDialog"));
         }},
        {"minimise", Qt::Key_M, Qt::ControlModifier,
         [](WindowHarness& w, int) { return w.window().isMinimized(); }},
        {"keep on top", Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier,
         [](WindowHarness& w, int) {
             return w.state.onTop && controls(w.window()).onTopButton->isChecked();
         }},
        {"menu key", Qt::Key_Menu, Qt::NoModifier, menuOpen},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, menuOpen},
        {"F10", Qt::Key_F10, Qt::NoModifier, menuOpen},
    };
    // Every command is tried with focus on each of four controls. Each case gets a fresh window,
    // so an earlier Exit or minimise cannot affect the next one.
    for (const char* from : {"noteEdit", "newsGrid", "calendar", "menuButton"}) {
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " from " + from);
            WindowHarness fresh(kNow, prompter);
            // Every fresh harness shares the one prompter, so its counters are reset per case.
            prompter.modals = 0;
            prompter.boxes.clear();
            auto& w = fresh.start();
            w.activateWindow();
            waitFor([&] { return w.isActiveWindow(); });
            // Today's day is the 14th; "today" needs another day shown first.
            if (c.key == Qt::Key_T && c.modifiers == Qt::ControlModifier)
                w.dayView().stepDay(5);
            auto* target = w.findChild<QWidget*>(QString::fromLatin1(from));
            ASSERT_NE(target, nullptr);
            target->setFocus(Qt::TabFocusReason);
            press(target, c.key, c.modifiers);
            EXPECT_TRUE(c.done(fresh, prompter.modals));
            // Hides any popup the case opened before its harness goes away.
            controls(w).popupMenu->hide();
        }
    }
}

// Every menu item must be reachable from the keyboard: by its letter, or by Down and Return for
// Exit.
TEST_F(KeyboardOnly, TheMenuOpenedByAKeyReachesEveryItem) {
    auto& w = start();
    QMenu* menu = controls(w).popupMenu;
    // Hides the menu first so each call reopens it from the note with the Menu key; returns
    // whether it is now visible.
    const auto open = [&] {
        menu->hide();
        press(controls(w).noteEdit, Qt::Key_Menu, Qt::NoModifier);
        return menu->isVisible();
    };
    // Its place is the menu button's.
    ASSERT_TRUE(open());
    EXPECT_EQ(menu->pos(), w.chrome().menuPosition());
    // The note's own context menu does not open beside it.
    EXPECT_EQ(QApplication::activePopupWidget(), menu);

    // The letter triggers its item: P opens Options, which counts as the first modal.
    press(menu, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    EXPECT_EQ(prompter.modals, 1);
    ASSERT_TRUE(open());
    // L opens the alerts submenu, and H there checks the high-impact item.
    press(menu, Qt::Key_L, Qt::NoModifier, QStringLiteral("l"));
    EXPECT_TRUE(controls(w).alertsMenu->isVisible());
    press(controls(w).alertsMenu, Qt::Key_H, Qt::NoModifier, QStringLiteral("h"));
    EXPECT_TRUE(controls(w).alertsHigh->isChecked());
    ASSERT_TRUE(open());
    press(menu, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
    EXPECT_EQ(prompter.modals, 2);
    ASSERT_TRUE(open());
    press(menu, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].caption, "Information");
    ASSERT_TRUE(open());
    // Down to Exit and Enter.
    for (int k = 0; k < 4; ++k)
        press(menu, Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(menu->activeAction(), controls(w).exitAction);
    press(menu, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(w.closed());
}

TEST_F(KeyboardOnly, TabReachesTheButtonsAfterTheNoteAndSpaceOrEnterActs) {
    auto& w = start();
    // The minimise checks below depend on this setting.
    h.state.minimizeToTray = false;
    controls(w).newsGrid->setFocus(Qt::TabFocusReason);
    // Sends Tab to whichever widget has focus and returns the new focus, so the chain is followed
    // as a user would follow it.
    const auto tab = [] {
        QWidget* focused = QApplication::focusWidget();
        press(focused, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        return QApplication::focusWidget();
    };
    // The order is grid, note, the three buttons, calendar, then grid again. The note must pass
    // Tab on instead of typing it, which the empty text confirms.
    EXPECT_EQ(tab(), controls(w).noteEdit);
    EXPECT_EQ(tab(), controls(w).minimizeButton);
    EXPECT_EQ(tab(), controls(w).onTopButton);
    EXPECT_EQ(tab(), controls(w).menuButton);
    EXPECT_EQ(tab(), controls(w).calendar);
    EXPECT_EQ(tab(), controls(w).newsGrid);
    EXPECT_EQ(controls(w).noteEdit->toPlainText(), "");

    // Space and Enter on each button.
    for (const auto& [key, text] : {std::pair{Qt::Key_Space, QStringLiteral(" ")},
                                    std::pair{Qt::Key_Return, QStringLiteral("\r")}}) {
        // Space and then Return each toggle the pin once, so the check compares against the state
        // before each key.
        const bool before = controls(w).onTopButton->isChecked();
        controls(w).onTopButton->setFocus(Qt::TabFocusReason);
        press(controls(w).onTopButton, key, Qt::NoModifier, text);
        EXPECT_NE(controls(w).onTopButton->isChecked(), before);
        EXPECT_EQ(h.state.onTop, !before);

        controls(w).menuButton->setFocus(Qt::TabFocusReason);
        press(controls(w).menuButton, key, Qt::NoModifier, text);
        EXPECT_TRUE(controls(w).popupMenu->isVisible());
        controls(w).popupMenu->hide();

        controls(w).minimizeButton->setFocus(Qt::TabFocusReason);
        press(controls(w).minimizeButton, key, Qt::NoModifier, text);
        EXPECT_TRUE(w.isMinimized());
        // Restored and reactivated so the second key starts from the same state as the first.
        w.showNormal();
        w.activateWindow();
        waitFor([&] { return w.isActiveWindow(); });
    }
    // A click leaves the focus where the user was typing.
    controls(w).noteEdit->setFocus(Qt::TabFocusReason);
    // (11, 11) lies inside the button. The click toggles the pin but must not take focus from the
    // note.
    mouseClick(controls(w).onTopButton, QPoint(11, 11));
    EXPECT_EQ(QApplication::focusWidget(), controls(w).noteEdit);
}

// Every key command the chrome declares must appear in the README's keyboard section, in Qt's
// portable form, such as "Ctrl+Shift+T".
TEST(KeyboardTable, TheReadmeListsEveryKeyOfTheWindow) {
    QFile readme(QStringLiteral(PELLORY_FIXTURES "/../../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QStringLiteral("## Keyboard and mouse"));
    ASSERT_GE(from, 0);
    // The section runs from its heading to the next level-two heading. If none follows, the length
    // is negative and mid takes the rest of the file.
    const QString section = text.mid(from, text.indexOf(QStringLiteral("\n## "), from + 1) - from);
    for (const ui::WindowChrome::KeyCommand& command : ui::WindowChrome::keyCommands()) {
        const QString key = QKeySequence(QKeyCombination(command.modifiers, Qt::Key(command.key)))
                                .toString(QKeySequence::PortableText);
        EXPECT_TRUE(section.contains(key)) << key.toStdString() << " (" << command.what << ")";
    }
}

} // namespace
} // namespace pellory::test
