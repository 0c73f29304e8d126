// The options dialog on its own: filling, the click rules, OK and Cancel, placing.

#include "frame_support.h"
#include "ui/options_dialog.h"
#include "ui/platform_choice.h"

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

class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest()
        : dialog(state, [this] {
              ++dayChanges;
              dialogShownAtDayChange = dialog.isVisible();
          }) {
        dialog.frame().systemMove = [] { return false; };
    }

    // An opening as the main window does it, without a modal wait.
    void open(const QRect& owner = QRect(100, 100, 615, 410)) {
        dialog.fillFromSettings();
        dialog.centreOn(owner);
        dialog.show();
        processEvents();
    }

    std::vector<std::string> checkedCodes() const {
        std::vector<std::string> codes;
        for (int i = 0; i < dialog.ccurrencies->count(); ++i) {
            if (dialog.ccurrencies->item(i)->checkState() == Qt::Checked)
                codes.push_back(dialog.ccurrencies->item(i)->text().toStdString());
        }
        return codes;
    }

    QPoint checkMark(int row) const { return dialog.ccurrencies->checkRect(row).center(); }
    QPoint itemText(int row) const {
        const QRect r = dialog.ccurrencies->visualItemRect(dialog.ccurrencies->item(row));
        return {r.right() - 10, r.center().y()};
    }

    AppState state;
    int dayChanges = 0;
    bool dialogShownAtDayChange = false;
    OptionsDialog dialog;
};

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
    for (const Case& c : cases) {
        state.Currencies = c.stored;
        open();
        EXPECT_EQ(checkedCodes(), c.checked) << c.stored;
        dialog.bokClick();
        EXPECT_EQ(state.Currencies, c.storedByOk) << c.stored;
    }
}

TEST_F(OptionsDialogTest, EachOpeningShowsExactlyTheSettings) {
    state.Currencies = "EUR";
    state.HighNews = false;
    state.MediumNews = false;
    state.LowNews = true;
    open();
    // Left behind by an opening that ends with Cancel.
    dialog.ccurrencies->item(2)->setCheckState(Qt::Checked);
    dialog.chigh->setChecked(true);
    dialog.clow->setChecked(false);
    dialog.bcancelClick();
    EXPECT_EQ(state.Currencies, "EUR");
    EXPECT_FALSE(state.HighNews);

    open();
    EXPECT_EQ(checkedCodes(), std::vector<std::string>{"EUR"});
    EXPECT_FALSE(dialog.chigh->isChecked());
    EXPECT_FALSE(dialog.cmedium->isChecked());
    EXPECT_TRUE(dialog.clow->isChecked());

    // A hand-edited file without any level: shown as it is; the rule waits for the user.
    state.LowNews = false;
    open();
    EXPECT_FALSE(dialog.chigh->isChecked() || dialog.cmedium->isChecked() ||
                 dialog.clow->isChecked());
}

TEST_F(OptionsDialogTest, UncheckingTheLastCurrencyByMouseChecksUsd) {
    state.Currencies = "EUR";
    open();
    mouseClick(dialog.ccurrencies->viewport(), checkMark(1));
    EXPECT_EQ(checkedCodes(), std::vector<std::string>{"USD"});
}

TEST_F(OptionsDialogTest, UncheckingTheLastCurrencyBySpaceOrDoubleClickLeavesNone) {
    state.Currencies = "EUR";
    open();
    dialog.ccurrencies->setCurrentRow(1);
    keyClick(dialog.ccurrencies, Qt::Key_Space);
    EXPECT_TRUE(checkedCodes().empty());
    dialog.bokClick();
    EXPECT_EQ(state.Currencies, "");

    state.Currencies = "EUR";
    open();
    // A single click on the name only selects; the double click toggles once.
    mouseDoubleClick(dialog.ccurrencies->viewport(), itemText(1));
    EXPECT_TRUE(checkedCodes().empty());
    dialog.bokClick();
    EXPECT_EQ(state.Currencies, "");

    // A key that moves the selection is a click: the rule runs.
    open();
    keyClick(dialog.ccurrencies, Qt::Key_Down);
    EXPECT_EQ(checkedCodes(), std::vector<std::string>{"USD"});
}

TEST_F(OptionsDialogTest, ClickingAnotherItemsNameChangesNoCheck) {
    state.Currencies = "EUR,GBP";
    open();
    mouseClick(dialog.ccurrencies->viewport(), itemText(4));
    EXPECT_EQ(dialog.ccurrencies->currentRow(), 4);
    EXPECT_EQ(checkedCodes(), (std::vector<std::string>{"EUR", "GBP"}));
    mouseClick(dialog.ccurrencies->viewport(), checkMark(4));
    EXPECT_EQ(checkedCodes(), (std::vector<std::string>{"EUR", "GBP", "JPY"}));
}

TEST_F(OptionsDialogTest, HighStaysWhenTheThreeLevelsAreCleared) {
    open();
    dialog.chigh->click();
    dialog.cmedium->click();
    dialog.clow->click();
    EXPECT_TRUE(dialog.chigh->isChecked());
    EXPECT_FALSE(dialog.cmedium->isChecked());
    EXPECT_FALSE(dialog.clow->isChecked());
    dialog.cholidays->click();
    EXPECT_FALSE(dialog.cholidays->isChecked());
    // High alone can still be cleared once another level is on.
    dialog.cmedium->click();
    dialog.chigh->click();
    EXPECT_FALSE(dialog.chigh->isChecked());
}

TEST_F(OptionsDialogTest, AnIntervalOutsideTheListShowsEmptyAndIsStoredAsMinusOne) {
    state.UpdateInterval = 7;
    open();
    EXPECT_EQ(dialog.cinterval->currentIndex(), -1);
    EXPECT_EQ(dialog.cinterval->currentText(), "");
    dialog.bokClick();
    EXPECT_EQ(state.UpdateInterval, -1);

    state.UpdateInterval = 4;
    open();
    EXPECT_EQ(dialog.cinterval->currentText(), "Hour");
    // Only the inner part of the drop-down shows, inside its frame.
    EXPECT_EQ(dialog.cinterval->mask().boundingRect(), QRect(2, 2, 68, 18));
}

TEST_F(OptionsDialogTest, OkCopiesEveryControlAndRunsTheDayChangeWhileShown) {
    open();
    dialog.ctray->setChecked(true);
    dialog.cmedium->setChecked(false);
    dialog.cholidays->setChecked(false);
    dialog.cinterval->setCurrentIndex(6);
    dialog.ccurrencies->item(0)->setCheckState(Qt::Unchecked);
    mouseClick(dialog.bok, {40, 11});
    EXPECT_TRUE(state.MinimizeToTray);
    EXPECT_TRUE(state.HighNews);
    EXPECT_FALSE(state.MediumNews);
    EXPECT_TRUE(state.LowNews);
    EXPECT_FALSE(state.Holidays);
    EXPECT_EQ(state.UpdateInterval, 6);
    EXPECT_EQ(state.Currencies, "EUR,GBP,CHF,JPY,CAD,NZD,AUD,CNY");
    EXPECT_EQ(dayChanges, 1);
    EXPECT_TRUE(dialogShownAtDayChange);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(OptionsDialogTest, OkWithUnchangedControlsStillRunsTheDayChange) {
    const AppState before = state;
    open();
    dialog.bokClick();
    EXPECT_EQ(dayChanges, 1);
    EXPECT_EQ(state.Currencies, before.Currencies);
    EXPECT_EQ(state.UpdateInterval, before.UpdateInterval);
}

TEST_F(OptionsDialogTest, EnterIsOkAndEscIsCancelWhateverHasTheFocus) {
    open();
    dialog.ctray->setChecked(true);
    keyClick(dialog.ccurrencies, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(state.MinimizeToTray);
    EXPECT_EQ(dayChanges, 0);
    // Cancel leaves the controls as they were until the next opening fills them.
    EXPECT_TRUE(dialog.ctray->isChecked());

    open();
    dialog.ctray->setChecked(true);
    keyClick(dialog.cinterval, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(state.MinimizeToTray);
    EXPECT_EQ(dayChanges, 1);

    open();
    keyClick(dialog.chigh, Qt::Key_Enter);
    EXPECT_EQ(dayChanges, 2);
}

// Without a notification area the tray box cannot be changed and says why; OK keeps the
// setting as the file has it. The area can come and go between openings.
TEST_F(OptionsDialogTest, WithoutANotificationAreaTheTrayBoxIsDisabledAndKeepsTheSetting) {
    bool trayThere = false;
    dialog.trayAvailable = [&] { return trayThere; };
    for (const bool setting : {true, false}) {
        SCOPED_TRACE(setting);
        state.MinimizeToTray = setting;
        trayThere = false;
        open();
        EXPECT_FALSE(dialog.ctray->isEnabled());
        EXPECT_EQ(dialog.ctray->isChecked(), setting);
        EXPECT_EQ(dialog.ctray->toolTip().toStdString(), kNoNotificationArea);
        mouseClick(dialog.ctray, dialog.ctray->rect().center());
        keyClick(dialog.ctray, Qt::Key_Space);
        dialog.bokClick();
        EXPECT_EQ(state.MinimizeToTray, setting);

        trayThere = true;
        open();
        EXPECT_TRUE(dialog.ctray->isEnabled());
        EXPECT_TRUE(dialog.ctray->toolTip().isEmpty());
        mouseClick(dialog.ctray, dialog.ctray->rect().center());
        dialog.bokClick();
        EXPECT_EQ(state.MinimizeToTray, !setting);
    }
}

TEST_F(OptionsDialogTest, EveryOpeningCentresOnTheOwnerAfterADrag) {
    open(QRect(100, 100, 615, 410));
    EXPECT_EQ(dialog.pos(), QPoint(263, 155));
    mouseDrag(dialog.lheader, {10, 5}, {-40, 65});
    EXPECT_EQ(dialog.pos(), QPoint(213, 215));
    mouseDrag(&dialog, {5, 150}, {25, 150});
    EXPECT_EQ(dialog.pos(), QPoint(233, 215));
    dialog.bcancelClick();

    open(QRect(100, 100, 615, 410));
    EXPECT_EQ(dialog.pos(), QPoint(263, 155));
    dialog.bcancelClick();
}

TEST_F(OptionsDialogTest, ImpactBoxesShowTheirTextsAndColoursAndTheShapesFrameTheButtons) {
    open();
    const QImage image = dialog.grab().toImage();
    const auto boxColour = [&](QWidget* box) {
        // The right part of the box, past its text.
        return image.pixelColor(dialog.gnews->x() + box->x() + box->width() - 3,
                                dialog.gnews->y() + box->y() + box->height() / 2);
    };
    const struct {
        QCheckBox* box;
        const char* text;
        QColor colour;
    } boxes[] = {
        {dialog.chigh, "High", QColor(221, 0, 0)},
        {dialog.cmedium, "Medium", QColor(228, 135, 30)},
        {dialog.clow, "Low", QColor(239, 218, 3)},
        {dialog.cholidays, "Holidays", QColor(220, 220, 220)},
    };
    for (const auto& b : boxes) {
        EXPECT_EQ(b.box->text().toStdString(), b.text);
        EXPECT_EQ(boxColour(b.box), b.colour) << b.text;
    }
    // The grey outlines behind the flat buttons, and the frame around the drop-down's inner part.
    const QColor grey(119, 119, 119);
    EXPECT_EQ(image.pixelColor(OptionsDialog::sok.left(), OptionsDialog::sok.center().y()), grey);
    EXPECT_EQ(image.pixelColor(OptionsDialog::scancel.right(), OptionsDialog::scancel.center().y()),
              grey);
    EXPECT_EQ(
        image.pixelColor(OptionsDialog::sinterval.left(), OptionsDialog::sinterval.center().y()),
        dialog.palette().color(QPalette::WindowText));
}

} // namespace
} // namespace pellory::ui
