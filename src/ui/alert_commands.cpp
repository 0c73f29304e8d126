// Alerts before events (the "Alerts" submenu, the tick's check, delivery to the desktop) and the
// grid's row tooltips.

#include "ui/main_window.h"

#include "feed/refresh_schedule.h"
#include "model/event_tooltip.h"
#include "model/feed_state.h"
#include "model/local_time.h"
#include "ui/app_icon.h"
#include "ui/desktop_notifier.h"
#include "ui/news_grid.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>

namespace pellory::ui {

namespace {

constexpr std::array<int, 4> kAlertMinuteChoices{1, 5, 15, 30};
constexpr int kTrayMessageMs = 10000;

QString plainToolTip(const std::string& text) {
    // Titles are data: a "<" in one must not turn the tooltip into markup.
    return Qt::convertFromPlainText(QString::fromStdString(text), Qt::WhiteSpaceNormal);
}

} // namespace

void TfrmMain::buildAlertsMenu() {
    palerts = pm->addMenu(QStringLiteral("A&lerts"));
    auto* levels = new QActionGroup(palerts);
    const auto level = [&](const char* text, std::int32_t impacts) {
        QAction* action = palerts->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        levels->addAction(action);
        connect(action, &QAction::triggered, this, [this, impacts] {
            state_.AlertImpacts = impacts;
            // Turning alerts on once the window is up: the bus is wanted now.
            if (impacts != kAlertsOff && painted_)
                ensureNotifier();
        });
        return action;
    };
    palertsOff = level("&Off", kAlertsOff);
    palertsHigh = level("&High impact", kAlertsHigh);
    palertsHighMedium = level("High and &medium impact", kAlertsHighAndMedium);
    palerts->addSeparator();

    auto* minutes = new QActionGroup(palerts);
    const char* minuteTexts[] = {"&1 minute before", "&5 minutes before", "15 minutes &before",
                                 "&30 minutes before"};
    for (std::size_t k = 0; k < kAlertMinuteChoices.size(); ++k) {
        QAction* action = palerts->addAction(QString::fromUtf8(minuteTexts[k]));
        action->setCheckable(true);
        minutes->addAction(action);
        const int value = kAlertMinuteChoices[k];
        connect(action, &QAction::triggered, this, [this, value] { state_.AlertMinutes = value; });
        palertMinutes[k] = action;
    }
    // The settings are read while the menu is built: the marks follow them when it opens.
    connect(palerts, &QMenu::aboutToShow, this, [this] { syncAlertsMenu(); });
}

void TfrmMain::syncAlertsMenu() {
    const std::int32_t impacts = state_.AlertImpacts;
    palertsOff->setChecked(impacts < kAlertsHigh);
    palertsHigh->setChecked(impacts == kAlertsHigh);
    palertsHighMedium->setChecked(impacts >= kAlertsHighAndMedium);
    // A number written by hand that is none of the choices leaves all four unmarked.
    for (std::size_t k = 0; k < kAlertMinuteChoices.size(); ++k)
        palertMinutes[k]->setChecked(kAlertMinuteChoices[k] == state_.AlertMinutes);
}

void TfrmMain::afterFirstPaint() {
    if (state_.AlertImpacts != kAlertsOff)
        ensureNotifier();
}

void TfrmMain::ensureNotifier() {
    if (!notifier_)
        notifier_ = new DesktopNotifier(alertBusAddress, this);
    notifier_->connectBus();
}

void TfrmMain::checkAlerts() {
    if (!painted_ || closed_)
        return;
    const TDateTime now = clock_.now();
    for (const DueAlert& alert : alertWatch_.due(state_, now))
        deliverAlert(QString::fromStdString(alertTitle(alert, formats_)),
                     QString::fromStdString(alertBody(alert, now)));
}

void TfrmMain::deliverAlert(const QString& title, const QString& body) {
    ensureNotifier();
    notifier_->notify(title, body, [this, title, body] {
        if (trayAvailable && trayAvailable()) {
            // The balloon needs the icon in the notification area; an icon put there only for
            // it leaves with it, unless the window has gone to the notification area meanwhile.
            if (!ti->isVisible()) {
                ti->show();
                QTimer::singleShot(kTrayMessageMs, this, [this] {
                    if (isVisible())
                        ti->hide();
                });
            }
            ti->showMessage(title, body, appIcon(), kTrayMessageMs);
        }
        emit alertFallbackTaken(title, body);
    });
    QApplication::alert(this);
}

QString TfrmMain::rowToolTip(int row) const {
    if (row < 0 || row >= gnews->rowCount())
        return {};
    const TDateTime now = clock_.now();
    if (state_.RowColors.empty()) {
        if (row != 0)
            return {};
        FeedState feed;
        feed.address = state_.feedUrl();
        feed.lastUpdate = state_.LastUpdate;
        if (UThread) {
            feed.fetching = UThread->busy();
            feed.lastError = UThread->lastError();
            feed.nextTry = UThread->nextTry();
        }
        return plainToolTip(feedStateText(feed, now, formats_));
    }
    const auto k = static_cast<std::size_t>(row);
    if (k >= rowEvents_.size() || rowEvents_[k] >= state_.newsList.size())
        return {};
    const TNews& n = state_.newsList[rowEvents_[k]];
    return plainToolTip(eventToolTip(n, eventLocalTime(n, state_), now));
}

} // namespace pellory::ui
