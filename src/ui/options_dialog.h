#pragma once
// The options dialog: currencies, impact levels, refresh interval and the minimise behaviour.

#include "model/app_state.h"
#include "ui/frame/window_frame.h"
#include "ui/widgets/check_list_box.h"

#include <QDialog>
#include <QRect>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QToolButton;

namespace pellory::ui {

class OptionsDialog : public QDialog {
public:
    // OK runs `settingsApplied` after it stored the settings: the main window shows the day
    // anew, so that the grid follows at once.
    OptionsDialog(AppState& state, std::function<void()> settingsApplied,
                  QWidget* parent = nullptr);
    ~OptionsDialog() override;

    // Before each opening: show only the inner part of the drop-down, and fill the controls from
    // the settings, exactly as they are (names missing from Currencies are unchecked, and the
    // impact rule stays quiet while the boxes are filled).
    void fillFromSettings();
    // Before each opening: centre on `owner` (a window's geometry), never beyond the desktop's
    // top-left corner.
    void centreOn(const QRect& owner);

    // Checks the items that the comma text names (letter case ignored) and unchecks the others.
    void setCheckedFromCommaText(QListWidget& box, const std::string& text);

    void applyAndClose();
    void closeWithoutApplying();
    void currencyListClicked();
    void currencyListDoubleClicked();
    void keepOneImpactLevelChecked();
    // Enter acts as OK and Esc as Cancel, whichever control has the focus; true when handled.
    bool handleKey(int key);

    WindowFrame& frame() { return frame_; }
    // Whether the desktop has a notification area, asked at each opening; without one the tray
    // box is disabled and keeps the setting as it is.
    std::function<bool()> trayAvailable;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();

    // Tests reach these through their object names.
    QLabel* headerLabel_ = nullptr;
    QGroupBox* newsGroup_ = nullptr;
    QCheckBox* highBox_ = nullptr;
    QCheckBox* mediumBox_ = nullptr;
    QCheckBox* lowBox_ = nullptr;
    QCheckBox* holidaysBox_ = nullptr;
    QLabel* currenciesLabel_ = nullptr;
    CheckListBox* currencyList_ = nullptr;
    QLabel* intervalLabel_ = nullptr;
    QComboBox* intervalBox_ = nullptr;
    QCheckBox* trayBox_ = nullptr;
    QToolButton* okButton_ = nullptr;
    QToolButton* cancelButton_ = nullptr;

    AppState& state_;
    std::function<void()> settingsApplied_;
    WindowFrame frame_;
    bool filling_ = false;
};

} // namespace pellory::ui
