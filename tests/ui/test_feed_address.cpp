// The feed address dialog and the window's change of feed: what it takes, what it refuses and
// why, and that a new address fills the grid at once and reaches the file at the next save.

#include "window_support.h"

#include "feed/transport.h"
#include "persistence/feed_url_edit.h"
#include "ui/feed_address_dialog.h"
#include "ui/main_window.h"
#include "ui/widgets/news_grid.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace pellory::test {
namespace {

const LocalTime kNow = at(2016, 3, 9, 12, 0);

// Runs each dialog as a user would: `act` works its controls while it is shown.
class DialogPrompter : public RecordingPrompter {
public:
    int runModal(QDialog* dialog) override {
        ++runs;
        dialog->setResult(QDialog::Rejected);
        dialog->show();
        if (act)
            act(*dialog);
        dialog->hide();
        return dialog->result();
    }
    std::function<void(QDialog&)> act;
    int runs = 0;
};

struct DialogControls {
    QLineEdit* edit;
    QLabel* refusal;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* builtIn;
};

template <typename T> T* child(const QDialog& d, const char* name) {
    T* found = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

DialogControls dialogControls(const QDialog& d) {
    return {child<QLineEdit>(d, "feedAddressEdit"), child<QLabel>(d, "feedAddressRefusal"),
            child<QPushButton>(d, "okButton"), child<QPushButton>(d, "cancelButton"),
            child<QPushButton>(d, "builtInButton")};
}

TEST(FeedAddressDialog, TakesWhatTheCompanionTakesAndSaysInOneLineWhyItRefuses) {
    ui::FeedAddressDialog dialog;
    dialog.show();
    const DialogControls c = dialogControls(dialog);
    // The address in use; the built-in one when the file names none.
    dialog.showAddress("");
    EXPECT_EQ(c.edit->text(), QString::fromUtf8(kDefaultFeedUrl));
    dialog.showAddress("file:///srv/week.xml");
    EXPECT_EQ(c.edit->text(), "file:///srv/week.xml");

    struct Case {
        const char* url;
        const char* why; // a word of the refusal; nullptr: taken
    };
    const Case cases[] = {
        {"", "empty"},
        {"ftp://feeds.example.com/week.xml", "http://"},
        {"feeds.example.com/ffcal_week_this.xml", "http://"},
        {"http://", "http://"},
        {"http://feeds.example.com/a week.xml", "blanks"},
        {" http://feeds.example.com/week.xml", "blanks"},
        {"http://feeds.example.com/week.xml\t", "blanks"},
        {"HTTPS://feeds.example.com/ffcal_week_this.xml", nullptr},
        {"http://127.0.0.1:8099/ffcal_week_this.xml", nullptr},
        {"file:///home/me/a%20week.xml", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        dialog.showAddress("file:///srv/week.xml");
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        c.edit->setText(QString::fromUtf8(k.url));
        typeText(c.edit, QStringLiteral("\n")); // Enter is OK
        // The one rule: the dialog and the companion agree.
        EXPECT_EQ(acceptableFeedUrl(k.url), k.why == nullptr);
        if (k.why) {
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(c.refusal->isHidden());
            EXPECT_TRUE(c.refusal->text().contains(QString::fromLatin1(k.why)))
                << c.refusal->text().toStdString();
            EXPECT_FALSE(c.refusal->text().contains(QLatin1Char('\n')));
            // Typing again takes the refusal away until the next OK.
            typeText(c.edit, QStringLiteral("x"));
            EXPECT_TRUE(c.refusal->isHidden());
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.chosenUrl(), k.url);
            EXPECT_TRUE(c.refusal->isHidden());
        }
    }

    // "Built-in address" fills the field; OK then stores no address at all.
    dialog.showAddress("file:///srv/week.xml");
    dialog.show();
    c.builtIn->click();
    EXPECT_EQ(c.edit->text(), QString::fromUtf8(kDefaultFeedUrl));
    c.ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenUrl(), "");

    // Every control says what it is to a screen reader.
    EXPECT_EQ(c.edit->accessibleName(), "Feed address");
    EXPECT_FALSE(c.refusal->accessibleName().isEmpty());
    for (QPushButton* b : {c.ok, c.cancel, c.builtIn})
        EXPECT_FALSE(b->text().isEmpty());
    EXPECT_EQ(c.builtIn->text(), "&Built-in address");
}

TEST(FeedAddressDialog, ALocalFeedSetInTheWindowFillsTheGridAtOnceAndReachesTheFile) {
    DialogPrompter prompter;
    WindowHarness h(kNow, prompter);
    const std::string feed = h.dir() + "/week.xml";
    std::ofstream(feed) << feedXml(feedDay("03-09-2016", 7));
    // Nothing listens on port 1: the first fetch fails and the wait after it begins.
    const std::string unreachable = "http://127.0.0.1:1/ffcal_week_this.xml";
    h.writeIni("[Config]\r\nFeedURL=" + unreachable + "\r\nUnknown=kept\r\n");
    AddressTransport transport(AddressTransport::Others::network);
    h.realTransport = &transport;
    auto& w = h.start();
    ui::NewsGrid* grid = controls(w).newsGrid;
    ASSERT_TRUE(waitFor([&] { return grid->cell(3, 0) == "News could not be fetched"; }, 10000));

    // Cancel changes nothing.
    prompter.act = [](QDialog& d) { dialogControls(d).cancel->click(); };
    controls(w).feedAddressAction->trigger();
    EXPECT_EQ(prompter.runs, 1);
    EXPECT_EQ(h.state.feedUrl, unreachable);
    EXPECT_FALSE(h.state.feedUrlChosen);

    // The dialog shows the address in use; a file address typed there is fetched at once, long
    // before the 30 s wait after the failure would end.
    const std::string local = "file://" + feed;
    prompter.act = [&](QDialog& d) {
        const DialogControls c = dialogControls(d);
        EXPECT_EQ(c.edit->text().toStdString(), unreachable);
        c.edit->selectAll();
        typeText(c.edit, QString::fromStdString(local) + QLatin1Char('\n'));
    };
    controls(w).feedAddressAction->trigger();
    EXPECT_EQ(h.state.feedUrl, local);
    ASSERT_TRUE(waitFor([&] { return grid->rowCount() == 7; }, 10000))
        << grid->cell(3, 0).toStdString();
    EXPECT_EQ(grid->cell(3, 0), "Event 0");

    // Another feed chosen right after a good fetch, long before the next is due, comes at once.
    const std::string second = h.dir() + "/other week.xml";
    std::ofstream(second) << feedXml(feedDay("03-09-2016", 9));
    const std::string secondUrl = "file://" + h.dir() + "/other%20week.xml";
    prompter.act = [&](QDialog& d) {
        const DialogControls c = dialogControls(d);
        EXPECT_EQ(c.edit->text().toStdString(), local);
        c.edit->setText(QString::fromStdString(secondUrl));
        c.ok->click();
    };
    controls(w).feedAddressAction->trigger();
    EXPECT_EQ(h.state.feedUrl, secondUrl);
    ASSERT_TRUE(waitFor([&] { return grid->rowCount() == 9; }, 10000)) << grid->rowCount();

    // The next save writes it where the old line stood; the other lines stay.
    ASSERT_TRUE(waitFor(
        [&] { return h.readIni().find("FeedURL=" + secondUrl + "\r\n") != std::string::npos; },
        10000))
        << h.readIni();
    EXPECT_NE(h.readIni().find("[Config]\r\nFeedURL=" + secondUrl + "\r\nUnknown=kept\r\n"),
              std::string::npos)
        << h.readIni();
}

TEST(FeedAddressDialog, TheBuiltInAddressTakesTheLineOutAtTheNextSave) {
    DialogPrompter prompter;
    WindowHarness h(kNow, prompter);
    h.transport.setBody(feedXml(feedDay("03-09-2016", 7)));
    h.writeIni("[Config]\r\nFeedURL=file:///srv/week.xml\r\nUnknown=kept\r\n");
    auto& w = h.start();
    ASSERT_TRUE(waitFor([&] { return controls(w).newsGrid->rowCount() == 7; }, 10000));
    ASSERT_TRUE(waitFor([&] { return h.readIni().find("News=") != std::string::npos; }, 10000));

    prompter.act = [](QDialog& d) {
        const DialogControls c = dialogControls(d);
        EXPECT_EQ(c.edit->text(), "file:///srv/week.xml");
        c.builtIn->click();
        c.ok->click();
    };
    controls(w).feedAddressAction->trigger();
    EXPECT_EQ(h.state.feedUrl, "");
    EXPECT_EQ(h.state.feedAddress(), kDefaultFeedUrl);
    // Nothing else changed, yet the line goes within seconds, not only at the close.
    ASSERT_TRUE(waitFor([&] { return h.readIni().find("FeedURL") == std::string::npos; }, 10000))
        << h.readIni();
    EXPECT_TRUE(h.readIni().starts_with("[Config]\r\nUnknown=kept\r\n")) << h.readIni();
}

} // namespace
} // namespace pellory::test
