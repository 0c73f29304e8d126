#pragma once
// The "Alerts" submenu: which impacts are announced before their events, and how long before.

#include "model/app_state.h"

#include <QObject>

#include <array>

class QAction;
class QMenu;

namespace pellory::ui {

class AlertsMenu : public QObject {
    Q_OBJECT

public:
    // Adds the submenu to `menu`; the marks follow `state` each time it opens.
    AlertsMenu(QMenu& menu, AppState& state);

signals:
    // A level other than off was chosen.
    void turnedOn();

private:
    void syncMarks();

    AppState& state_;
    QMenu* menu_ = nullptr;
    QAction* offAction_ = nullptr;
    QAction* highAction_ = nullptr;
    QAction* highMediumAction_ = nullptr;
    std::array<QAction*, 4> minutesActions_{}; // 1, 5, 15 and 30 minutes before
};

} // namespace pellory::ui
