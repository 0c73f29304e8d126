#include "ui/options_dialog.h"

#include "ui/centring.h"
#include "ui/crisp.h"
#include "ui/platform_choice.h"
#include "ui/theme.h"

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

std::string getCheckedCommaText(const QListWidget& box) {
    std::vector<std::string> checked;
    for (int i = 0; i < box.count(); ++i) {
        if (box.item(i)->checkState() == Qt::Checked)
            checked.push_back(box.item(i)->text().toStdString());
    }
    return writeCommaText(checked);
}

// ---- OptionsDialog ----

OptionsDialog::OptionsDialog(AppState& state, std::function<void()> dayChange, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), state_(state),
      dayChange_(std::move(dayChange)), frame_(this, false) {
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

    lheader = new QLabel(QStringLiteral("Pellory Options"), this);
    lheader->setGeometry(75, 8, 163, 16);
    lheader->setFont(tahoma(13, true));
    lheader->setPalette(greyText);

    gnews = new FlatGroupBox(QStringLiteral(" Display News "), this);
    gnews->setGeometry(21, 40, 119, 121);
    const auto impactBox = [this](const QString& text, int top, QColor colour) {
        auto* box = new QCheckBox(text, gnews);
        box->setGeometry(21, top, 76, 16);
        // The style paints check boxes without their palette's background; a style sheet fills it.
        box->setStyleSheet(
            QStringLiteral("QCheckBox { background-color: %1; }").arg(colour.name()));
        connect(box, &QCheckBox::toggled, this, [this] { chighClick(); });
        return box;
    };
    const int boxTops[] = {24, 46, 70, 92};
    QCheckBox** boxes[] = {&chigh, &cmedium, &clow, &cholidays};
    for (std::size_t k = 0; k < kDialogImpacts.size(); ++k)
        *boxes[k] =
            impactBox(impactBoxText(kDialogImpacts[k]), boxTops[k], impactColor(kDialogImpacts[k]));

    lcurrencies = new QLabel(QStringLiteral("Currencies"), this);
    lcurrencies->setGeometry(167, 40, 61, 16);
    // The substitute for Tahoma runs wider: labels grow to their text from their places.
    lcurrencies->adjustSize();

    ccurrencies = new CheckListBox(this);
    ccurrencies->setGeometry(167, 62, 94, 99);
    ccurrencies->setFrameShape(QFrame::Box);
    ccurrencies->setFrameShadow(QFrame::Plain);
    keepFrameCrisp(ccurrencies);
    ccurrencies->setSelectionMode(QAbstractItemView::SingleSelection);
    ccurrencies->setUniformItemSizes(true);
    ccurrencies->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ccurrencies->setItemDelegate(new RowHeightDelegate(16, ccurrencies));
    // The list offers the default selection's currencies, in its order.
    for (const std::string& code : readCommaText(kDefaultCurrencies))
        ccurrencies->addCheckItem(QString::fromStdString(code));
    ccurrencies->onClick = [this] { ccurrenciesClick(); };
    ccurrencies->onDblClick = [this] { ccurrenciesDblClick(); };

    linterval = new QLabel(QStringLiteral("Update News every"), this);
    // Grown to its text, but never into the frame of the drop-down: two pixels stay between.
    const int intervalRoom = sinterval.left() - 2 - 42;
    linterval->setFont(fittingFont(linterval->font(), linterval->text(), intervalRoom));
    linterval->setGeometry(
        42, 182, std::min(std::max(110, linterval->sizeHint().width()), intervalRoom), 16);

    cinterval = new IntervalBox(this);
    cinterval->setGeometry(sinterval);
    cinterval->setFont(tahoma(12));
    cinterval->setItemDelegate(new RowHeightDelegate(14, cinterval));
    for (const char* text : kIntervalTexts)
        cinterval->addItem(QString::fromLatin1(text));
    cinterval->setCurrentIndex(kDefaultUpdateInterval);

    ctray = new QCheckBox(QStringLiteral("Minimize to system Tray"), this);
    ctray->setGeometry(42, 211, std::max(166, ctray->sizeHint().width()), 17);

    const auto speedButton = [this](const char* text, const QRect& place) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromLatin1(text));
        button->setGeometry(place);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(tahoma(13));
        return button;
    };
    bok = speedButton("OK", sok);
    bcancel = speedButton("Cancel", scancel);
    connect(bok, &QToolButton::clicked, this, [this] { bokClick(); });
    connect(bcancel, &QToolButton::clicked, this, [this] { bcancelClick(); });

    setTabOrder(chigh, cmedium);
    setTabOrder(cmedium, clow);
    setTabOrder(clow, cholidays);
    setTabOrder(cholidays, ccurrencies);
    setTabOrder(ccurrencies, ctray);
    setTabOrder(ctray, cinterval);

    const auto always = [] { return true; };
    frame_.addSurface(lheader, always);
    frame_.addSurface(lcurrencies, always);
    frame_.addSurface(gnews, always);

    // Key preview: Enter and Esc reach the dialog before the focused control.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void OptionsDialog::fillFromSettings() {
    // Only the inner part of the drop-down shows; the frame behind it stands in for its edge.
    cinterval->setMask(QRegion(2, 2, cinterval->width() - 4, cinterval->height() - 4));
    cinterval->update();

    filling_ = true;
    ctray->setChecked(state_.MinimizeToTray);
    chigh->setChecked(state_.HighNews);
    cmedium->setChecked(state_.MediumNews);
    clow->setChecked(state_.LowNews);
    cholidays->setChecked(state_.Holidays);
    filling_ = false;
    // Minimising to a notification area that is not there is a plain minimise: say why the
    // box cannot be changed.
    const bool tray = !trayAvailable || trayAvailable();
    ctray->setEnabled(tray);
    ctray->setToolTip(tray ? QString() : QString::fromLatin1(kNoNotificationArea));

    setCheckedCommaText(*ccurrencies, state_.Currencies);
    const int interval = state_.UpdateInterval;
    cinterval->setCurrentIndex(interval >= 0 && interval < cinterval->count() ? interval : -1);
}

void OptionsDialog::centreOn(const QRect& owner) {
    QScreen* screen = QGuiApplication::screenAt(owner.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    move(centredPosition(owner, size(), desktop));
}

void OptionsDialog::setCheckedCommaText(QListWidget& box, const std::string& text) {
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

void OptionsDialog::bokClick() {
    state_.MinimizeToTray = ctray->isChecked();
    state_.HighNews = chigh->isChecked();
    state_.MediumNews = cmedium->isChecked();
    state_.LowNews = clow->isChecked();
    state_.Holidays = cholidays->isChecked();
    state_.Currencies = getCheckedCommaText(*ccurrencies);
    state_.UpdateInterval = cinterval->currentIndex();
    // The grid follows at once; the dialog is still on the screen while it does.
    if (dayChange_)
        dayChange_();
    accept();
}

void OptionsDialog::bcancelClick() {
    reject();
}

void OptionsDialog::ccurrenciesClick() {
    for (int i = 0; i < ccurrencies->count(); ++i) {
        if (ccurrencies->item(i)->checkState() == Qt::Checked)
            return;
    }
    if (ccurrencies->count() > 0)
        ccurrencies->item(0)->setCheckState(Qt::Checked);
}

void OptionsDialog::ccurrenciesDblClick() {
    for (int i = 0; i < ccurrencies->count(); ++i) {
        if (ccurrencies->item(i)->isSelected())
            toggle(ccurrencies->item(i));
    }
}

void OptionsDialog::chighClick() {
    if (filling_)
        return;
    if (!chigh->isChecked() && !cmedium->isChecked() && !clow->isChecked())
        chigh->setChecked(true);
}

bool OptionsDialog::FormKeyPress(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        bokClick();
        return true;
    case Qt::Key_Escape:
        bcancelClick();
        return true;
    default:
        return false;
    }
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only keys meant for this window: an open drop-down list is a window of its own.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        return FormKeyPress(static_cast<QKeyEvent*>(event)->key());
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
    shape(sinterval, palette().color(QPalette::WindowText), face);
    shape(sok, qcolor(kGrey), face);
    shape(scancel, qcolor(kGrey), face);
}

void OptionsDialog::mousePressEvent(QMouseEvent* event) {
    if (!frame_.mousePress(event))
        QDialog::mousePressEvent(event);
}

void OptionsDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!frame_.mouseMove(event))
        QDialog::mouseMoveEvent(event);
}

void OptionsDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (!frame_.mouseRelease(event))
        QDialog::mouseReleaseEvent(event);
}

} // namespace pellory::ui
