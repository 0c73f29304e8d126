// The options dialog on its own: filling, the click rules, OK and Cancel, placing.

#include "frame_support.h"
#include "ui/desktop_limits.h"
#include "ui/options_dialog.h"
#include "window_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory::ui {
namespace {

using namespace testing;
using test::controls;

// The dialog's layout, written here and not read from the dialog's constants, so
// that a wrong number in the code fails a test.
constexpr QRect kOkPlace{60, 258, 80, 22};
// Each place is a geometry relative to the dialog. The layout test compares the buttons' geometry
// with these exactly, and the drawing test reads the left and right columns of the same
// rectangles, so one wrong number fails both tests.
constexpr QRect kCancelPlace{167, 258, 80, 22};
// Used three ways: as the drop-down's exact geometry, as the pixel column where its frame is read,
// and as the limit the interval label's right edge must stay short of.
constexpr QRect kIntervalPlace{166, 180, 72, 22};

// Each test gets a fresh AppState and dialog. The dialog's callback counts how many times it runs
// and records whether the dialog was still visible when it ran.
class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest()
        : dialog(state, [this] {
              ++timesApplied;
              dialogShownAtDayChange = dialog.isVisible();
          }) {
        // Set before any test opens the dialog, so every test, including the drag test, runs with
        // this hook returning false.
        dialog.frame().systemMove = [] { return false; };
    }

    // An opening as the main window does it, without a modal wait.
    void open(const QRect& owner = QRect(100, 100, 615, 410)) {
        // Refilling on every opening is what lets a Cancel leave the controls changed without that
        // showing at the next opening.
        dialog.fillFromSettings();
        dialog.centreOn(owner);
        dialog.show();
        // Lets the show and layout settle before tests click at computed points or grab pixels.
        processEvents();
    }

    // Walks the list from the top, so codes come out in list order, not stored order. For example,
    // "JPY, EUR" gives {"EUR", "JPY"}.
    std::vector<std::string> checkedCodes() const {
        std::vector<std::string> codes;
        for (int i = 0; i < controls(dialog).currencyList->count(); ++i) {
            if (controls(dialog).currencyList->item(i)->checkState() == Qt::Checked)
                codes.push_back(controls(dialog).currencyList->item(i)->text().toStdString());
        }
        return codes;
    }

    // A click at the centre of a row's check rectangle toggles that row.
    QPoint checkMark(int row) const {
        return controls(dialog).currencyList->checkRect(row).center();
    }
    // Ten pixels in from the item's right edge, away from the check mark, so a click there hits
    // the name only.
    QPoint itemText(int row) const {
        const QRect r =
            controls(dialog).currencyList->visualItemRect(controls(dialog).currencyList->item(row));
        return {r.right() - 10, r.center().y()};
    }

    AppState state;
    int timesApplied = 0;
    bool dialogShownAtDayChange = false;
    OptionsDialog dialog;
};

// From the cases: codes match without regard to case, unknown codes such as XAU are dropped, and
// spaces or quotes also separate codes. OK writes the checked codes in list order, upper case,
// joined by commas without spaces.
TEST_F(OptionsDialogTest, CurrenciesRoundTripThroughTheCommaText) {
    struct Case {
        const char* stored;
        std::vector<std::string> checked;
        const char* storedByOk;
    };
    const Case cases[] = {
        {"USD,EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY",
         {"USD", "EUR", "GBP", "CHF", "JPY", "CAD", "NZD", "AUD", "CNY"},
         "USD,EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY"},
        {"EUR,JPY", {"EUR", "JPY"}, "EUR,JPY"},
        {"JPY, EUR", {"EUR", "JPY"}, "EUR,JPY"},
        {"usd,eur", {"USD", "EUR"}, "USD,EUR"},
        {"XAU,EUR", {"EUR"}, "EUR"},
        {"\"CNY\" GBP", {"GBP", "CNY"}, "GBP,CNY"},
    };
    // The same dialog is reused for every case; each opening refills it, so no checks carry over
    // from the case before.
    for (const Case& c : cases) {
        state.currencies = c.stored;
        open();
        EXPECT_EQ(checkedCodes(), c.checked) << c.stored;
        dialog.applyAndClose();
        EXPECT_EQ(state.currencies, c.storedByOk) << c.stored;
    }
}

TEST_F(OptionsDialogTest, EachOpeningShowsExactlyTheSettings) {
    state.currencies = "EUR";
    state.highNews = false;
    state.mediumNews = false;
    state.lowNews = true;
    open();
    // Left behind by an opening that ends with Cancel.
    controls(dialog).currencyList->item(2)->setCheckState(Qt::Checked);
    controls(dialog).highBox->setChecked(true);
    controls(dialog).lowBox->setChecked(false);
    dialog.closeWithoutApplying();
    EXPECT_EQ(state.currencies, "EUR");
    EXPECT_FALSE(state.highNews);

    open();
    EXPECT_EQ(checkedCodes(), std::vector<std::string>{"EUR"});
    EXPECT_FALSE(controls(dialog).highBox->isChecked());
    EXPECT_FALSE(controls(dialog).mediumBox->isChecked());
    EXPECT_TRUE(controls(dialog).lowBox->isChecked());

    // A hand-edited file without any level: shown as it is; the rule waits for the user.
    state.lowNews = false;
    // Every level is now false. The dialog shows all three boxes clear and does not tick High on
    // its own.
    open();
    EXPECT_FALSE(controls(dialog).highBox->isChecked() || controls(dialog).mediumBox->isChecked() ||
                 controls(dialog).lowBox->isChecked());
}

TEST_F(OptionsDialogTest, UncheckingTheLastCurrencyByMouseChecksUsd) {
    state.currencies = "EUR";
    open();
    // Row 1 is EUR, the only checked code. Clearing it by its check mark checks USD, leaving
    // exactly one.
    mouseClick(controls(dialog).currencyList->viewport(), checkMark(1));
    EXPECT_EQ(checkedCodes(), std::vector<std::string>{"USD"});
}

TEST_F(OptionsDialogTest, UncheckingTheLastCurrencyBySpaceOrDoubleClickLeavesNone) {
    state.currencies = "EUR";
    open();
    controls(dialog).currencyList->setCurrentRow(1);
    // Space on the current row clears EUR without the USD rule, so OK stores the empty string.
    keyClick(controls(dialog).currencyList, Qt::Key_Space);
    EXPECT_TRUE(checkedCodes().empty());
    dialog.applyAndClose();
    EXPECT_EQ(state.currencies, "");

    state.currencies = "EUR";
    open();
    // A single click on the name only selects; the double click toggles once.
    mouseDoubleClick(controls(dialog).currencyList->viewport(), itemText(1));
    EXPECT_TRUE(checkedCodes().empty());
    dialog.applyAndClose();
    EXPECT_EQ(state.currencies, "");

    // A key that moves the selection is a click: the rule runs.
    open();
    keyClick(controls(dialog).currencyList, Qt::Key_Down);
    EXPECT_EQ(checkedCodes(), std::vector<std::string>{"USD"});
}

TEST_F(OptionsDialogTest, ClickingAnotherItemsNameChangesNoCheck) {
    state.currencies = "EUR,GBP";
    open();
    // Row 4 is JPY. A click on its name moves the current row to 4 and leaves the checks alone;
    // only the click on its mark adds JPY.
    mouseClick(controls(dialog).currencyList->viewport(), itemText(4));
    EXPECT_EQ(controls(dialog).currencyList->currentRow(), 4);
    EXPECT_EQ(checkedCodes(), (std::vector<std::string>{"EUR", "GBP"}));
    mouseClick(controls(dialog).currencyList->viewport(), checkMark(4));
    EXPECT_EQ(checkedCodes(), (std::vector<std::string>{"EUR", "GBP", "JPY"}));
}

// Whatever the order of clicks, the expected end state is High alone checked. Holidays is outside
// the rule and clears freely.
TEST_F(OptionsDialogTest, HighStaysWhenTheThreeLevelsAreCleared) {
    open();
    controls(dialog).highBox->click();
    controls(dialog).mediumBox->click();
    controls(dialog).lowBox->click();
    EXPECT_TRUE(controls(dialog).highBox->isChecked());
    EXPECT_FALSE(controls(dialog).mediumBox->isChecked());
    EXPECT_FALSE(controls(dialog).lowBox->isChecked());
    controls(dialog).holidaysBox->click();
    EXPECT_FALSE(controls(dialog).holidaysBox->isChecked());
    // High alone can still be cleared once another level is on.
    controls(dialog).mediumBox->click();
    controls(dialog).highBox->click();
    EXPECT_FALSE(controls(dialog).highBox->isChecked());
}

TEST_F(OptionsDialogTest, AnIntervalOutsideTheListShowsEmptyAndIsStoredAsMinusOne) {
    state.updateInterval = 7;
    open();
    // 7 is not in the list, so nothing is selected, and OK stores -1.
    EXPECT_EQ(controls(dialog).intervalBox->currentIndex(), -1);
    EXPECT_EQ(controls(dialog).intervalBox->currentText(), "");
    dialog.applyAndClose();
    EXPECT_EQ(state.updateInterval, -1);

    state.updateInterval = 4;
    open();
    EXPECT_EQ(controls(dialog).intervalBox->currentText(), "Hour");
    // Only the inner part of the drop-down shows, inside its frame.
    EXPECT_EQ(controls(dialog).intervalBox->mask().boundingRect(), QRect(2, 2, 68, 18));
}

TEST_F(OptionsDialogTest, OkCopiesEveryControlAndRunsTheDayChangeWhileShown) {
    open();
    controls(dialog).trayBox->setChecked(true);
    controls(dialog).mediumBox->setChecked(false);
    controls(dialog).holidaysBox->setChecked(false);
    // The interval is stored as the index itself: index 6 becomes updateInterval 6.
    controls(dialog).intervalBox->setCurrentIndex(6);
    controls(dialog).currencyList->item(0)->setCheckState(Qt::Unchecked);
    // (40, 11) is the centre of the 80 x 22 OK button.
    mouseClick(controls(dialog).okButton, {40, 11});
    EXPECT_TRUE(state.minimizeToTray);
    EXPECT_TRUE(state.highNews);
    EXPECT_FALSE(state.mediumNews);
    EXPECT_TRUE(state.lowNews);
    EXPECT_FALSE(state.holidays);
    EXPECT_EQ(state.updateInterval, 6);
    EXPECT_EQ(state.currencies, "EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY");
    EXPECT_EQ(timesApplied, 1);
    // The callback saw the dialog still visible, so the day change runs before the dialog hides.
    EXPECT_TRUE(dialogShownAtDayChange);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(OptionsDialogTest, OkWithUnchangedControlsStillRunsTheDayChange) {
    const AppState before = state;
    open();
    dialog.applyAndClose();
    EXPECT_EQ(timesApplied, 1);
    EXPECT_EQ(state.currencies, before.currencies);
    EXPECT_EQ(state.updateInterval, before.updateInterval);
}

TEST_F(OptionsDialogTest, EnterIsOkAndEscIsCancelWhateverHasTheFocus) {
    open();
    controls(dialog).trayBox->setChecked(true);
    // Esc goes to the list, which does not take it, so the dialog rejects. State is untouched and
    // the callback does not run.
    keyClick(controls(dialog).currencyList, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(state.minimizeToTray);
    EXPECT_EQ(timesApplied, 0);
    // Cancel leaves the controls as they were until the next opening fills them.
    EXPECT_TRUE(controls(dialog).trayBox->isChecked());

    open();
    controls(dialog).trayBox->setChecked(true);
    // Return on the drop-down accepts rather than opening it. The keypad Enter on a check box,
    // below, does the same.
    keyClick(controls(dialog).intervalBox, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(state.minimizeToTray);
    EXPECT_EQ(timesApplied, 1);

    open();
    keyClick(controls(dialog).highBox, Qt::Key_Enter);
    EXPECT_EQ(timesApplied, 2);
}

// Without a notification area the tray box cannot be changed and says why; OK keeps the
// setting as the file has it. The area can come and go between openings.
TEST_F(OptionsDialogTest, WithoutANotificationAreaTheTrayBoxIsDisabledAndKeepsTheSetting) {
    bool trayThere = false;
    // Asked at each opening, so availability can change between openings inside one test.
    dialog.trayAvailable = [&] { return trayThere; };
    for (const bool setting : {true, false}) {
        SCOPED_TRACE(setting);
        state.minimizeToTray = setting;
        trayThere = false;
        open();
        EXPECT_FALSE(controls(dialog).trayBox->isEnabled());
        EXPECT_EQ(controls(dialog).trayBox->isChecked(), setting);
        EXPECT_EQ(controls(dialog).trayBox->toolTip().toStdString(), kNoNotificationArea);
        // Neither the click nor Space changes a disabled box, so OK writes back the stored
        // setting.
        mouseClick(controls(dialog).trayBox, controls(dialog).trayBox->rect().center());
        keyClick(controls(dialog).trayBox, Qt::Key_Space);
        dialog.applyAndClose();
        EXPECT_EQ(state.minimizeToTray, setting);

        trayThere = true;
        open();
        EXPECT_TRUE(controls(dialog).trayBox->isEnabled());
        EXPECT_TRUE(controls(dialog).trayBox->toolTip().isEmpty());
        mouseClick(controls(dialog).trayBox, controls(dialog).trayBox->rect().center());
        dialog.applyAndClose();
        EXPECT_EQ(state.minimizeToTray, !setting);
    }
}

TEST_F(OptionsDialogTest, EveryOpeningCentresOnTheOwnerAfterADrag) {
    open(QRect(100, 100, 615, 410));
    // With the 288 x 300 dialog, 263 = 100 + (615 - 288) / 2 and 155 = 100 + (410 - 300) / 2, with
    // the half pixel dropped.
    EXPECT_EQ(dialog.pos(), QPoint(263, 155));
    mouseDrag(controls(dialog).headerLabel, {10, 5}, {-40, 65});
    // The header drag moves the dialog by (-50, +60): 263 - 50 = 213 and 155 + 60 = 215. The body
    // drag adds 20 to x.
    EXPECT_EQ(dialog.pos(), QPoint(213, 215));
    mouseDrag(&dialog, {5, 150}, {25, 150});
    EXPECT_EQ(dialog.pos(), QPoint(233, 215));
    dialog.closeWithoutApplying();

    open(QRect(100, 100, 615, 410));
    EXPECT_EQ(dialog.pos(), QPoint(263, 155));
    dialog.closeWithoutApplying();
}

TEST_F(OptionsDialogTest, ImpactBoxesShowTheirTextsAndColoursAndTheShapesFrameTheButtons) {
    open();
    const QImage image = dialog.grab().toImage();
    // The boxes' coordinates are inside the group box, so the group's position is added. Three
    // pixels in from the right edge, the pixel lies past the text.
    const auto boxColour = [&](QWidget* box) {
        // The right part of the box, past its text.
        return image.pixelColor(controls(dialog).newsGroup->x() + box->x() + box->width() - 3,
                                controls(dialog).newsGroup->y() + box->y() + box->height() / 2);
    };
    const struct {
        QCheckBox* box;
        const char* text;
        QColor colour;
    } boxes[] = {
        {controls(dialog).highBox, "High", QColor(221, 0, 0)},
        {controls(dialog).mediumBox, "Medium", QColor(228, 135, 30)},
        {controls(dialog).lowBox, "Low", QColor(239, 218, 3)},
        {controls(dialog).holidaysBox, "Holidays", QColor(220, 220, 220)},
    };
    for (const auto& b : boxes) {
        EXPECT_EQ(b.box->text().toStdString(), b.text);
        EXPECT_EQ(boxColour(b.box), b.colour) << b.text;
    }
    // The grey outlines behind the flat buttons, and the frame around the drop-down's inner part.
    const QColor grey(119, 119, 119);
    EXPECT_EQ(image.pixelColor(kOkPlace.left(), kOkPlace.center().y()), grey);
    EXPECT_EQ(image.pixelColor(kOkPlace.right(), kOkPlace.center().y()), grey);
    EXPECT_EQ(image.pixelColor(kCancelPlace.left(), kCancelPlace.center().y()), grey);
    EXPECT_EQ(image.pixelColor(kCancelPlace.right(), kCancelPlace.center().y()), grey);
    // Column 166 is outside the drop-down's mask, which starts 2 pixels in, so this pixel is the
    // frame drawn around it, in the palette's WindowText colour.
    EXPECT_EQ(image.pixelColor(kIntervalPlace.left(), kIntervalPlace.center().y()),
              dialog.palette().color(QPalette::WindowText));
}

TEST_F(OptionsDialogTest, ControlsSitWhereTheLayoutPutsThem) {
    open();
    // This size is what the centring expectations above are computed from.
    EXPECT_EQ(dialog.size(), QSize(288, 300));
    const auto c = controls(dialog);
    // In a wider stand-in face the tray box grows to its text (the width given is the least);
    // the currencies label takes its text's size at its place.
    enum class Size { exact, atLeast, text };
    const struct {
        QWidget* control;
        QRect designed; // inside the group box for the four impact boxes
        Size size;
    } table[] = {
        {c.headerLabel, {75, 8, 163, 16}, Size::exact},
        {c.newsGroup, {21, 40, 119, 121}, Size::exact},
        {c.highBox, {21, 24, 76, 16}, Size::exact},
        {c.mediumBox, {21, 46, 76, 16}, Size::exact},
        {c.lowBox, {21, 70, 76, 16}, Size::exact},
        {c.holidaysBox, {21, 92, 76, 16}, Size::exact},
        {c.currenciesLabel, {167, 40, 61, 16}, Size::text},
        {c.currencyList, {167, 62, 94, 99}, Size::exact},
        {c.intervalBox, kIntervalPlace, Size::exact},
        {c.trayBox, {42, 211, 166, 17}, Size::atLeast},
        {c.okButton, kOkPlace, Size::exact},
        {c.cancelButton, kCancelPlace, Size::exact},
    };
    // Every row checks its top-left corner. Size::text rows get no size check at all, and
    // Size::atLeast rows check the height exactly and only a lower bound on the width.
    for (const auto& row : table) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        const QRect got = row.control->geometry();
        EXPECT_EQ(got.topLeft(), row.designed.topLeft());
        if (row.size == Size::exact) {
            EXPECT_EQ(got.size(), row.designed.size());
        } else if (row.size == Size::atLeast) {
            EXPECT_EQ(got.height(), row.designed.height());
            EXPECT_GE(got.width(), row.designed.width());
        }
    }
    // The interval label starts where designed and stops short of the drop-down's frame.
    EXPECT_EQ(c.intervalLabel->geometry().topLeft(), QPoint(42, 182));
    // The label must end at x 164 or less, leaving column 165 clear before the frame at 166.
    EXPECT_LT(c.intervalLabel->geometry().right(), kIntervalPlace.left() - 1);
}

} // namespace
} // namespace pellory::ui
