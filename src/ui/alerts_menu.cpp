#include "ui/alerts_menu.h"

#include "model/alerts.h"

#include <QActionGroup>
#include <QMenu>

namespace pellory::ui {

namespace {
constexpr std::array<int, 4> kAlertMinuteChoices{1, 5, 15, 30};
} // namespace

AlertsMenu::AlertsMenu(QMenu& menu, AppState& state) : QObject(&menu), state_(state) {
    palerts = menu.addMenu(QStringLiteral("A&lerts"));
    palerts->setObjectName(QStringLiteral("palerts"));
    auto* levels = new QActionGroup(palerts);
    const auto level = [&](const char* name, const char* text, std::int32_t impacts) {
        QAction* action = palerts->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        levels->addAction(action);
        connect(action, &QAction::triggered, this, [this, impacts] {
            state_.AlertImpacts = impacts;
            if (impacts != kAlertsOff)
                emit turnedOn();
        });
        return action;
    };
    palertsOff = level("palertsOff", "&Off", kAlertsOff);
    palertsHigh = level("palertsHigh", "&High impact", kAlertsHigh);
    palertsHighMedium = level("palertsHighMedium", "High and &medium impact", kAlertsHighAndMedium);
    palerts->addSeparator();

    auto* minutes = new QActionGroup(palerts);
    const char* minuteTexts[] = {"&1 minute before", "&5 minutes before", "15 minutes &before",
                                 "&30 minutes before"};
    for (std::size_t k = 0; k < kAlertMinuteChoices.size(); ++k) {
        QAction* action = palerts->addAction(QString::fromUtf8(minuteTexts[k]));
        const int value = kAlertMinuteChoices[k];
        action->setObjectName(QStringLiteral("palertMinutes%1").arg(value));
        action->setCheckable(true);
        minutes->addAction(action);
        connect(action, &QAction::triggered, this, [this, value] { state_.AlertMinutes = value; });
        palertMinutes[k] = action;
    }
    // The settings are read while the menu is built: the marks follow them when it opens.
    connect(palerts, &QMenu::aboutToShow, this, [this] { syncMarks(); });
}

void AlertsMenu::syncMarks() {
    const std::int32_t impacts = state_.AlertImpacts;
    palertsOff->setChecked(impacts < kAlertsHigh);
    palertsHigh->setChecked(impacts == kAlertsHigh);
    palertsHighMedium->setChecked(impacts >= kAlertsHighAndMedium);
    // A number written by hand that is none of the choices leaves all four unmarked.
    for (std::size_t k = 0; k < kAlertMinuteChoices.size(); ++k)
        palertMinutes[k]->setChecked(kAlertMinuteChoices[k] == state_.AlertMinutes);
}

} // namespace pellory::ui
