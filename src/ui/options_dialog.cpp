/*
 * Builds a fixed-size, frameless, modal options dialog from the rectangles in kOptionsGeometry and
 * moves values between its controls and the shared AppState. Before each opening the owner calls
 * fillFromSettings and centreOn. applyAndClose, reached by OK or Enter, writes every control back
 * into the state and then runs settingsApplied_. Cancel or Esc rejects and leaves the state as it
 * was. Two rules run on clicks: at least one of high, medium and low stays checked, and a click
 * that leaves the currency list with nothing checked checks its first item.
 */
#include "ui/options_dialog.h"

#include "ui/desktop_limits.h"
#include "ui/look/centring.h"
#include "ui/look/device_pixels.h"
#include "ui/look/theme.h"
#include "ui/options_geometry.h"
#include "ui/widgets/flat_group_box.h"
#include "ui/widgets/interval_box.h"
#include "ui/widgets/row_height_delegate.h"

#include "model/comma_text.h"
#include "persistence/settings_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace pellory::ui {

// build runs once, here; until fillFromSettings runs, the controls hold build's defaults, such as
// the default interval and unchecked boxes.
OptionsDialog::OptionsDialog(AppState& state, std::function<void()> settingsApplied,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), state_(state),
      settingsApplied_(std::move(settingsApplied)), frame_(this, false) {
    build();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::build() {
    const OptionsGeometry& places = kOptionsGeometry;
    setWindowTitle(QStringLiteral("Pellory Options"));
    setFixedSize(places.size);
    setFont(tahoma(13));
    setModal(true);

    QPalette greyText = palette();
    greyText.setColor(QPalette::WindowText, qcolor(kGrey));

    headerLabel_ = new QLabel(QStringLiteral("Pellory Options"), this);
    headerLabel_->setGeometry(places.headerLabel);
    headerLabel_->setFont(tahoma(13, true));
    headerLabel_->setPalette(greyText);

    newsGroup_ = new FlatGroupBox(QStringLiteral(" Display News "), this);
    newsGroup_->setGeometry(places.newsGroup);
    // Each box is a child of newsGroup_, so places.impactBoxes are measured from the group box's
    // corner, not the dialog's; every toggle reruns the impact rule.
    const auto impactBox = [this](const QString& text, const QRect& place, QColor colour) {
        auto* box = new QCheckBox(text, newsGroup_);
        box->setGeometry(place);
        // The style paints check boxes without their palette's background; a style sheet fills
        // it. The background is fixed, so the text is too: a dark palette's light text would
        // vanish on yellow and grey.
        box->setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; color: %2; }")
                               .arg(colour.name(), qcolor(kFixedText).name()));
        connect(box, &QCheckBox::toggled, this, [this] { keepOneImpactLevelChecked(); });
        return box;
    };
    // The k-th pointer, the k-th rectangle and the k-th entry of kDialogImpacts go together, so
    // kDialogImpacts must list high, medium, low and holidays in that order and hold at most four
    // entries.
    QCheckBox** boxes[] = {&highBox_, &mediumBox_, &lowBox_, &holidaysBox_};
    for (std::size_t k = 0; k < kDialogImpacts.size(); ++k)
        *boxes[k] = impactBox(impactBoxText(kDialogImpacts[k]), places.impactBoxes[k],
                              impactColor(kDialogImpacts[k]));

    currenciesLabel_ = new QLabel(QStringLiteral("Currencies"), this);
    currenciesLabel_->setGeometry(places.currenciesLabel);
    // The substitute for Tahoma runs wider: labels grow to their text from their places.
    currenciesLabel_->adjustSize();

    currencyList_ = new CheckListBox(this);
    currencyList_->setGeometry(places.currencyList);
    currencyList_->setFrameShape(QFrame::Box);
    currencyList_->setFrameShadow(QFrame::Plain);
    keepFrameCrisp(currencyList_);
    currencyList_->setSelectionMode(QAbstractItemView::SingleSelection);
    currencyList_->setUniformItemSizes(true);
    currencyList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    currencyList_->setItemDelegate(new RowHeightDelegate(16, currencyList_));
    // The list offers the default selection's currencies, in its order.
    for (const std::string& code : readCommaText(kDefaultCurrencies))
        currencyList_->addCheckItem(QString::fromStdString(code));
    currencyList_->onClick = [this] { currencyListClicked(); };
    currencyList_->onDblClick = [this] { currencyListDoubleClicked(); };

    intervalLabel_ = new QLabel(QStringLiteral("Update News every"), this);
    // Grown to its text, but never into the frame of the drop-down: two pixels stay between.
    const QRect intervalPlace = places.intervalLabel;
    // With the shipped places, the room is 166 - 2 - 42 = 122 pixels, and the label's width is
    // min(max(110, hint), 122): a 130-pixel hint is cut to 122, while a 90-pixel hint still gets
    // the 110 from the table.
    const int intervalRoom = places.intervalBox.left() - 2 - intervalPlace.left();
    intervalLabel_->setFont(
        fittingFont(intervalLabel_->font(), intervalLabel_->text(), intervalRoom));
    intervalLabel_->setGeometry(
        intervalPlace.left(), intervalPlace.top(),
        std::min(std::max(intervalPlace.width(), intervalLabel_->sizeHint().width()), intervalRoom),
        intervalPlace.height());

    intervalBox_ = new IntervalBox(this);
    intervalBox_->setGeometry(places.intervalBox);
    intervalBox_->setFont(tahoma(12));
    intervalBox_->setItemDelegate(new RowHeightDelegate(14, intervalBox_));
    for (const char* text : kIntervalTexts)
        intervalBox_->addItem(QString::fromLatin1(text));
    // This is the start value only; fillFromSettings replaces it with the stored interval.
    intervalBox_->setCurrentIndex(kDefaultUpdateInterval);

    trayBox_ = new QCheckBox(QStringLiteral("Minimize to system Tray"), this);
    const QRect trayPlace = places.trayBox;
    // The width is max(166, hint), with no upper limit, because nothing stands to the right of the
    // box within the dialog's 288 pixels.
    trayBox_->setGeometry(trayPlace.left(), trayPlace.top(),
                          std::max(trayPlace.width(), trayBox_->sizeHint().width()),
                          trayPlace.height());

    // The buttons take no focus, so Tab never stops on them; their frames are painted by
    // paintEvent on the dialog, behind them.
    const auto flatButton = [this](const char* text, const QRect& place) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromLatin1(text));
        button->setGeometry(place);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(tahoma(13));
        return button;
    };
    okButton_ = flatButton("OK", places.okButton);
    cancelButton_ = flatButton("Cancel", places.cancelButton);
    connect(okButton_, &QToolButton::clicked, this, [this] { applyAndClose(); });
    connect(cancelButton_, &QToolButton::clicked, this, [this] { closeWithoutApplying(); });

    const std::pair<QObject*, const char*> named[] = {
        {headerLabel_, "headerLabel"},
        {newsGroup_, "newsGroup"},
        {highBox_, "highBox"},
        {mediumBox_, "mediumBox"},
        {lowBox_, "lowBox"},
        {holidaysBox_, "holidaysBox"},
        {currenciesLabel_, "currenciesLabel"},
        {currencyList_, "currencyList"},
        {intervalLabel_, "intervalLabel"},
        {intervalBox_, "intervalBox"},
        {trayBox_, "trayBox"},
        {okButton_, "okButton"},
        {cancelButton_, "cancelButton"},
    };
    for (const auto& [control, name] : named)
        control->setObjectName(QString::fromLatin1(name));

    // A screen reader names the list and the drop-down by the labels beside them.
    currenciesLabel_->setBuddy(currencyList_);
    currencyList_->setAccessibleName(currenciesLabel_->text());
    intervalLabel_->setBuddy(intervalBox_);
    intervalBox_->setAccessibleName(intervalLabel_->text());

    // The drop-down follows the tray box in the Tab order, although it stands above it on the
    // screen.
    setTabOrder(highBox_, mediumBox_);
    setTabOrder(mediumBox_, lowBox_);
    setTabOrder(lowBox_, holidaysBox_);
    setTabOrder(holidaysBox_, currencyList_);
    setTabOrder(currencyList_, trayBox_);
    setTabOrder(trayBox_, intervalBox_);

    const auto always = [] { return true; };
    frame_.addSurface(headerLabel_, always);
    frame_.addSurface(currenciesLabel_, always);
    frame_.addSurface(newsGroup_, always);

    // Key preview: Enter and Esc reach the dialog before the focused control.
    installEventFilter(this);
    // Only children that exist at this point get the filter, so this step must stay after every
    // control has been made.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void OptionsDialog::fillFromSettings() {
    // Only the inner part of the drop-down shows; the frame behind it stands in for its edge.
    intervalBox_->setMask(QRegion(2, 2, intervalBox_->width() - 4, intervalBox_->height() - 4));
    intervalBox_->update();

    // Each setChecked emits toggled, which runs keepOneImpactLevelChecked. Midway through filling,
    // all three levels can be unchecked at once, and without this flag High would be forced on and
    // later stored by OK.
    filling_ = true;
    trayBox_->setChecked(state_.minimizeToTray);
    highBox_->setChecked(state_.highNews);
    mediumBox_->setChecked(state_.mediumNews);
    lowBox_->setChecked(state_.lowNews);
    holidaysBox_->setChecked(state_.holidays);
    filling_ = false;
    // Minimising to a notification area that is not there is a plain minimise: say why the
    // box cannot be changed.
    const bool tray = !trayAvailable || trayAvailable();
    trayBox_->setEnabled(tray);
    trayBox_->setToolTip(tray ? QString() : QString::fromLatin1(kNoNotificationArea));

    setCheckedFromCommaText(*currencyList_, state_.currencies);
    const int interval = state_.updateInterval;
    // An interval outside the list's range leaves nothing selected, and OK then stores -1, because
    // applyAndClose copies currentIndex as it is.
    intervalBox_->setCurrentIndex(interval >= 0 && interval < intervalBox_->count() ? interval
                                                                                    : -1);
}

void OptionsDialog::centreOn(const QRect& owner) {
    // The screen under the owner's centre is used, else the primary screen, else an empty
    // rectangle; its whole virtual desktop is the bound, not just that one screen.
    QScreen* screen = QGuiApplication::screenAt(owner.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    move(centredPosition(owner, size(), desktop));
}

void OptionsDialog::setCheckedFromCommaText(QListWidget& box, const std::string& text) {
    // Every item is compared with every name, ignoring case. Repeated names change nothing, and
    // names that match no item are dropped.
    const std::vector<std::string> named = readCommaText(text);
    for (int i = 0; i < box.count(); ++i) {
        QListWidgetItem* item = box.item(i);
        bool found = false;
        for (const std::string& name : named) {
            if (QString::fromStdString(name).compare(item->text(), Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        }
        item->setCheckState(found ? Qt::Checked : Qt::Unchecked);
    }
}

void OptionsDialog::applyAndClose() {
    // Every field is overwritten, even when nothing changed; settingsApplied_ runs before accept,
    // so the grid redraws while the dialog is still shown.
    state_.minimizeToTray = trayBox_->isChecked();
    state_.highNews = highBox_->isChecked();
    state_.mediumNews = mediumBox_->isChecked();
    state_.lowNews = lowBox_->isChecked();
    state_.holidays = holidaysBox_->isChecked();
    state_.currencies = checkedCommaText(*currencyList_);
    state_.updateInterval = intervalBox_->currentIndex();
    // The grid follows at once; the dialog is still on the screen while it does.
    if (settingsApplied_)
        settingsApplied_();
    accept();
}

void OptionsDialog::closeWithoutApplying() {
    reject();
}

void OptionsDialog::currencyListClicked() {
    // This runs after the list handles the click, so a click that unchecked the last checked
    // currency checks the first item again; an empty list is left alone.
    for (int i = 0; i < currencyList_->count(); ++i) {
        if (currencyList_->item(i)->checkState() == Qt::Checked)
            return;
    }
    if (currencyList_->count() > 0)
        currencyList_->item(0)->setCheckState(Qt::Checked);
}

void OptionsDialog::currencyListDoubleClicked() {
    // With single selection, at most one item is selected, so a double click toggles that item's
    // check.
    for (int i = 0; i < currencyList_->count(); ++i) {
        if (currencyList_->item(i)->isSelected())
            toggleCheck(currencyList_->item(i));
    }
}

void OptionsDialog::keepOneImpactLevelChecked() {
    if (filling_)
        return;
    // Holidays does not count here. Unchecking the last of the three checks High; that setChecked
    // emits toggled again, and the second run finds High checked and does nothing.
    if (!highBox_->isChecked() && !mediumBox_->isChecked() && !lowBox_->isChecked())
        highBox_->setChecked(true);
}

// A true result makes the filter swallow the key, so the focused control never sees Enter or Esc.
bool OptionsDialog::handleKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        applyAndClose();
        return true;
    case Qt::Key_Escape:
        closeWithoutApplying();
        return true;
    default:
        return false;
    }
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only keys meant for this window: an open drop-down list is a window of its own.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        return handleKey(static_cast<QKeyEvent*>(event)->key());
    }
    return QDialog::eventFilter(watched, event);
}

void OptionsDialog::paintEvent(QPaintEvent* event) {
    // The drop-down's frame takes the text colour and the buttons' frames are grey. All three are
    // filled with the button face and drawn at the controls' own rectangles, under the controls
    // themselves.
    QDialog::paintEvent(event);
    QPainter p(this);
    const auto shape = [&p](const QRect& r, const QColor& outline, const QColor& fill) {
        p.fillRect(r, fill);
        paintHairFrame(p, r, outline);
    };
    const QColor face = palette().color(QPalette::Button);
    shape(kOptionsGeometry.intervalBox, palette().color(QPalette::WindowText), face);
    shape(kOptionsGeometry.okButton, qcolor(kGrey), face);
    shape(kOptionsGeometry.cancelButton, qcolor(kGrey), face);
}

} // namespace pellory::ui
