/*
 * Builds the "Alerts" submenu under the given menu and ties its checkable actions to the shared
 * AppState: the three impact levels form one exclusive group, the four lead times another.
 * Triggering an action writes its value straight into the state, and a level other than off also
 * emits turnedOn. Before each opening the marks are read again from the state, so values set
 * elsewhere show.
 */
#include "ui/alerts_menu.h"

#include "model/alerts.h"

#include <QActionGroup>
#include <QMenu>

namespace pellory::ui {

namespace {
// Lead times in minutes, in the order of minuteTexts; minutesActions_ uses the same index.
constexpr std::array<int, 4> kAlertMinuteChoices{1, 5, 15, 30};
} // namespace

AlertsMenu::AlertsMenu(QMenu& menu, AppState& state) : QObject(&menu), state_(state) {
    menu_ = menu.addMenu(QStringLiteral("A&lerts"));
    menu_->setObjectName(QStringLiteral("alertsMenu"));
    auto* levels = new QActionGroup(menu_);
    const auto level = [&](const char* name, const char* text, std::int32_t impacts) {
        QAction* action = menu_->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        levels->addAction(action);
        connect(action, &QAction::triggered, this, [this, impacts] {
            state_.alertImpacts = impacts;
            if (impacts != kAlertsOff)
                emit turnedOn();
        });
        return action;
    };
    offAction_ = level("alertsOff", "&Off", kAlertsOff);
    highAction_ = level("alertsHigh", "&High impact", kAlertsHigh);
    highMediumAction_ = level("alertsHighMedium", "High and &medium impact", kAlertsHighAndMedium);
    menu_->addSeparator();

    auto* minutes = new QActionGroup(menu_);
    const char* minuteTexts[] = {"&1 minute before", "&5 minutes before", "15 minutes &before",
                                 "&30 minutes before"};
    for (std::size_t k = 0; k < kAlertMinuteChoices.size(); ++k) {
        QAction* action = menu_->addAction(QString::fromUtf8(minuteTexts[k]));
        const int value = kAlertMinuteChoices[k];
        // For example, the value 15 gives the object name "alertMinutes15".
        action->setObjectName(QStringLiteral("alertMinutes%1").arg(value));
        action->setCheckable(true);
        minutes->addAction(action);
        connect(action, &QAction::triggered, this, [this, value] { state_.alertMinutes = value; });
        minutesActions_[k] = action;
    }
    // The settings are read while the menu is built: the marks follow them when it opens.
    connect(menu_, &QMenu::aboutToShow, this, [this] { syncMarks(); });
}

void AlertsMenu::syncMarks() {
    const std::int32_t impacts = state_.alertImpacts;
    // Checked by range, not by equality: any value below kAlertsHigh marks Off, and any value of
    // kAlertsHighAndMedium or more marks the widest level.
    offAction_->setChecked(impacts < kAlertsHigh);
    highAction_->setChecked(impacts == kAlertsHigh);
    highMediumAction_->setChecked(impacts >= kAlertsHighAndMedium);
    // A number written by hand that is none of the choices leaves all four unmarked.
    for (std::size_t k = 0; k < kAlertMinuteChoices.size(); ++k)
        minutesActions_[k]->setChecked(kAlertMinuteChoices[k] == state_.alertMinutes);
}

} // namespace pellory::ui
