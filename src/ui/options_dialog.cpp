#include "ui/options_dialog.h"

#include "ui/desktop_limits.h"
#include "ui/look/centring.h"
#include "ui/look/device_pixels.h"
#include "ui/look/theme.h"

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
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace pellory::ui {

namespace {

// Rows of a fixed height in the interval drop-down's list.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

// A flat group box: a single line in the window-text colour whose top edge runs through the
// middle of the caption, which stands on the dialog's background 8 pixels from the left.
class FlatGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics metrics(font());
        const int lineY = metrics.height() / 2 - 1;
        paintHairFrame(p, QRect(0, lineY, width(), height() - lineY),
                       palette().color(QPalette::WindowText));
        const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
        p.fillRect(caption, palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(caption, Qt::AlignLeft | Qt::AlignTop, title());
    }
};

// The drop-down shows only its inner part (the mask cuts its edge, where the style draws the
// focus), so a focused box marks its text field the way a list's selection looks.
class IntervalBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        if (!hasFocus())
            return;
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect field =
            style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
                .intersected(rect().adjusted(3, 3, -3, -3));
        QPainter p(this);
        p.fillRect(field, palette().color(QPalette::Highlight));
        p.setPen(palette().color(QPalette::HighlightedText));
        p.drawText(field.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, currentText());
    }
};

void toggle(QListWidgetItem* item) {
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace

// ---- CheckListBox ----

QListWidgetItem* CheckListBox::addCheckItem(const QString& text) {
    auto* item = new QListWidgetItem(text, this);
    // Not user-checkable: the view's own toggling (on release, and once more on the release
    // that ends a double click) would not follow the rules above, so we toggle ourselves.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

QRect CheckListBox::checkRect(int row) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.index = model()->index(row, 0);
    option.rect = visualRect(option.index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.text = option.index.data().toString();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void CheckListBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    QListWidgetItem* item = itemAt(at);
    pressedRow_ = item && event->button() == Qt::LeftButton ? row(item) : -1;
    if (item && event->button() == Qt::LeftButton && checkRect(row(item)).contains(at))
        toggle(item);
    QListWidget::mousePressEvent(event);
}

void CheckListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    QListWidgetItem* item = itemAt(event->position().toPoint());
    const bool click = item && event->button() == Qt::LeftButton && row(item) == pressedRow_;
    pressedRow_ = -1;
    if (click && onClick)
        onClick();
}

void CheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    // The release that ends a double click is no click of its own.
    pressedRow_ = -1;
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) && onDblClick)
        onDblClick();
}

void CheckListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (QListWidgetItem* item = currentItem())
            toggle(item);
        event->accept();
        return;
    }
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && onClick)
        onClick();
}

std::string checkedCommaText(const QListWidget& box) {
    std::vector<std::string> checked;
    for (int i = 0; i < box.count(); ++i) {
        if (box.item(i)->checkState() == Qt::Checked)
            checked.push_back(box.item(i)->text().toStdString());
    }
    return writeCommaText(checked);
}

// ---- OptionsDialog ----

OptionsDialog::OptionsDialog(AppState& state, std::function<void()> settingsApplied,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), state_(state),
      settingsApplied_(std::move(settingsApplied)), frame_(this, false) {
    build();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::build() {
    setWindowTitle(QStringLiteral("Pellory Options"));
    setFixedSize(288, 300);
    setFont(tahoma(13));
    setModal(true);

    QPalette greyText = palette();
    greyText.setColor(QPalette::WindowText, qcolor(kGrey));

    headerLabel_ = new QLabel(QStringLiteral("Pellory Options"), this);
    headerLabel_->setGeometry(75, 8, 163, 16);
    headerLabel_->setFont(tahoma(13, true));
    headerLabel_->setPalette(greyText);

    newsGroup_ = new FlatGroupBox(QStringLiteral(" Display News "), this);
    newsGroup_->setGeometry(21, 40, 119, 121);
    const auto impactBox = [this](const QString& text, int top, QColor colour) {
        auto* box = new QCheckBox(text, newsGroup_);
        box->setGeometry(21, top, 76, 16);
        // The style paints check boxes without their palette's background; a style sheet fills
        // it. The background is fixed, so the text is too: a dark palette's light text would
        // vanish on yellow and grey.
        box->setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; color: %2; }")
                               .arg(colour.name(), qcolor(kFixedText).name()));
        connect(box, &QCheckBox::toggled, this, [this] { keepOneImpactLevelChecked(); });
        return box;
    };
    const int boxTops[] = {24, 46, 70, 92};
    QCheckBox** boxes[] = {&highBox_, &mediumBox_, &lowBox_, &holidaysBox_};
    for (std::size_t k = 0; k < kDialogImpacts.size(); ++k)
        *boxes[k] =
            impactBox(impactBoxText(kDialogImpacts[k]), boxTops[k], impactColor(kDialogImpacts[k]));

    currenciesLabel_ = new QLabel(QStringLiteral("Currencies"), this);
    currenciesLabel_->setGeometry(167, 40, 61, 16);
    // The substitute for Tahoma runs wider: labels grow to their text from their places.
    currenciesLabel_->adjustSize();

    currencyList_ = new CheckListBox(this);
    currencyList_->setGeometry(167, 62, 94, 99);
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
    const int intervalRoom = kIntervalRect.left() - 2 - 42;
    intervalLabel_->setFont(
        fittingFont(intervalLabel_->font(), intervalLabel_->text(), intervalRoom));
    intervalLabel_->setGeometry(
        42, 182, std::min(std::max(110, intervalLabel_->sizeHint().width()), intervalRoom), 16);

    intervalBox_ = new IntervalBox(this);
    intervalBox_->setGeometry(kIntervalRect);
    intervalBox_->setFont(tahoma(12));
    intervalBox_->setItemDelegate(new RowHeightDelegate(14, intervalBox_));
    for (const char* text : kIntervalTexts)
        intervalBox_->addItem(QString::fromLatin1(text));
    intervalBox_->setCurrentIndex(kDefaultUpdateInterval);

    trayBox_ = new QCheckBox(QStringLiteral("Minimize to system Tray"), this);
    trayBox_->setGeometry(42, 211, std::max(166, trayBox_->sizeHint().width()), 17);

    const auto speedButton = [this](const char* text, const QRect& place) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromLatin1(text));
        button->setGeometry(place);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(tahoma(13));
        return button;
    };
    okButton_ = speedButton("OK", kOkRect);
    cancelButton_ = speedButton("Cancel", kCancelRect);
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
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void OptionsDialog::fillFromSettings() {
    // Only the inner part of the drop-down shows; the frame behind it stands in for its edge.
    intervalBox_->setMask(QRegion(2, 2, intervalBox_->width() - 4, intervalBox_->height() - 4));
    intervalBox_->update();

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
    intervalBox_->setCurrentIndex(interval >= 0 && interval < intervalBox_->count() ? interval
                                                                                    : -1);
}

void OptionsDialog::centreOn(const QRect& owner) {
    QScreen* screen = QGuiApplication::screenAt(owner.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    move(centredPosition(owner, size(), desktop));
}

void OptionsDialog::setCheckedFromCommaText(QListWidget& box, const std::string& text) {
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
    for (int i = 0; i < currencyList_->count(); ++i) {
        if (currencyList_->item(i)->checkState() == Qt::Checked)
            return;
    }
    if (currencyList_->count() > 0)
        currencyList_->item(0)->setCheckState(Qt::Checked);
}

void OptionsDialog::currencyListDoubleClicked() {
    for (int i = 0; i < currencyList_->count(); ++i) {
        if (currencyList_->item(i)->isSelected())
            toggle(currencyList_->item(i));
    }
}

void OptionsDialog::keepOneImpactLevelChecked() {
    if (filling_)
        return;
    if (!highBox_->isChecked() && !mediumBox_->isChecked() && !lowBox_->isChecked())
        highBox_->setChecked(true);
}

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
    QDialog::paintEvent(event);
    QPainter p(this);
    const auto shape = [&p](const QRect& r, const QColor& outline, const QColor& fill) {
        p.fillRect(r, fill);
        paintHairFrame(p, r, outline);
    };
    const QColor face = palette().color(QPalette::Button);
    shape(kIntervalRect, palette().color(QPalette::WindowText), face);
    shape(kOkRect, qcolor(kGrey), face);
    shape(kCancelRect, qcolor(kGrey), face);
}

} // namespace pellory::ui
