// The main window: its controls, their places and looks, and the event plumbing shared by the
// day view, the lifecycle and the frame.

#include "ui/main_window.h"

#include "feed/refresh_schedule.h"
#include "ui/day_calendar.h"
#include "ui/news_grid.h"
#include "ui/note_editor_adapter.h"
#include "ui/theme.h"
#include "ui/window_frame.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

namespace pellory::ui {

namespace {
// Client size as designed; every anchored control keeps its distance to the right and bottom
// edges of this size.
constexpr int kDesignWidth = 615;
constexpr int kDesignHeight = 410;
constexpr int kMaxSize = 2000;
} // namespace

TfrmMain::TfrmMain(AppState& state, const Clock& clock, const LocaleFormats& formats,
                   FeedTransport& transport, Prompter& prompter, const std::string& currentDir,
                   QWidget* parent)
    : TfrmMain(state, clock, formats, transport, prompter,
               startSettingsLoad(state, formats, currentDir), parent) {}

TfrmMain::TfrmMain(AppState& state, const Clock& clock, const LocaleFormats& formats,
                   FeedTransport& transport, Prompter& prompter, SettingsLoad settingsLoad,
                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), state_(state), clock_(clock),
      formats_(formats), transport_(transport), prompter_(prompter), alertWatch_(clock.now()) {
    buildControls();
    buildFrame();
    FormCreate(std::move(settingsLoad));
}

TfrmMain::~TfrmMain() {
    // A window destroyed without a close still must not leave a fetch running against it.
    UThread.reset();
}

TDateTime TfrmMain::calendarDate() const {
    return static_cast<const DayCalendar*>(cal)->date();
}

void TfrmMain::buildControls() {
    setFont(tahoma(13, false));
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(kDesignWidth, kDesignHeight);
    setMaximumSize(kMaxSize, kMaxSize);

    QPalette pal = palette();
    const QColor face = pal.color(QPalette::Button);
    pal.setColor(QPalette::Window, face);
    setPalette(pal);
    setAutoFillBackground(true);

    auto makeLabel = [this](int pixelSize, bool bold) {
        auto* label = new QLabel(this);
        label->setFont(tahoma(pixelSize, bold));
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, qcolor(kGrey));
        label->setPalette(lp);
        label->setTextFormat(Qt::PlainText);
        label->installEventFilter(this);
        return label;
    };

    ltoday = makeLabel(13, true);
    ltoday->setCursor(Qt::PointingHandCursor);
    ltoday->move(8, 8);

    // Presses on lnews, lnotes and linfo fall through to the window, which drags itself.
    lnews = makeLabel(13, true);
    lnews->move(208, 8);

    calp = new QFrame(this);
    calp->setFrameStyle(QFrame::NoFrame);
    calp->setGeometry(8, 26, 193, 165);
    auto* calendar = new DayCalendar(face, calp);
    cal = calendar;
    cal->setGeometry(0, 0, calp->width(), cal->sizeHint().height());
    connect(calendar, &DayCalendar::calendarClicked, this, [this] { calClick(); });
    connect(cal, &QCalendarWidget::activated, this, [this] { calClick(); });
    calp->installEventFilter(this);
    cal->installEventFilter(this);

    gnews = new NewsGrid(this);
    gnews->setGeometry(207, 30, 400, 156);
    // Cell texts use the desktop's dialog typeface, not the window's font.
    gnews->setFont(dialogTypeface());
    gnews->setDrawCell(
        [this](QPainter& p, int col, int row, const QRect& r) { gnewsDrawCell(p, col, row, r); });
    gnews->setRowToolTip([this](int row) { return rowToolTip(row); });
    gnews->installEventFilter(this);
    gnews->viewport()->installEventFilter(this);

    linfo = makeLabel(11, false);
    linfo->setToolTipDuration(60000);
    linfo->move(207, 192);

    lnotes = makeLabel(13, true);
    lnotes->move(9, 194);

    notep = new QFrame(this);
    notep->setFrameStyle(QFrame::Box | QFrame::Plain);
    notep->setLineWidth(1);
    notep->setGeometry(8, 215, 599, 183);
    notep->installEventFilter(this);

    note = new QPlainTextEdit(notep);
    note->setFrameStyle(QFrame::NoFrame);
    note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the calendar; a note holds no tab characters.
    note->setTabChangesFocus(true);
    note->setGeometry(1, 1, notep->width() - 2, notep->height() - 2);
    note->installEventFilter(this);
    note->viewport()->installEventFilter(this);
    noteEditor_ = std::make_unique<NoteEditorAdapter>(*note);

    setTabOrder(gnews, note);
    setTabOrder(note, cal);

    timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, [this] { timerOnTimer(); });
}

void TfrmMain::layoutControls() {
    const int dx = width() - kDesignWidth;
    const int dy = height() - kDesignHeight;
    lnews->move(208 + dx, 8);
    calp->setGeometry(8, 26, 193 + dx, 165);
    cal->resize(calp->width(), cal->height());
    gnews->move(207 + dx, 30);
    notep->setGeometry(8, 215, 599 + dx, 183 + dy);
    note->setGeometry(1, 1, notep->width() - 2, notep->height() - 2);
}

void TfrmMain::setLabelText(QLabel* label, const QString& text) {
    // Once a second the same texts come again; only a real change resizes the label.
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

void TfrmMain::centreLabels() {
    ltoday->move(8 + (calp->width() - ltoday->width()) / 2, 8);
    linfo->move(gnews->x() + (gnews->width() - linfo->width()) / 2, 192);
}

void TfrmMain::updateInfoCursor() {
    // With a hint the label is a link with the hand cursor; without one it drags the window.
    const bool hasHint = !linfo->toolTip().isEmpty();
    if (hasHint == infoHasHint_)
        return;
    infoHasHint_ = hasHint;
    if (hasHint)
        linfo->setCursor(Qt::PointingHandCursor);
    else
        linfo->unsetCursor();
}

void TfrmMain::changeEvent(QEvent* event) {
    if (frameEventFilter(this, event))
        return;
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    if (frameEventFilter(this, event))
        return;
    QWidget::resizeEvent(event);
    layoutControls();
    FormResize();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (frameEventFilter(this, event))
        return;
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TfrmMain::showEvent(QShowEvent* event) {
    if (frameEventFilter(this, event))
        return;
    QWidget::showEvent(event);
    // Some platforms (offscreen, X without a window manager) never activate the window; the
    // first activation's steps then run right after the show.
    if (!activated_)
        QMetaObject::invokeMethod(this, &TfrmMain::FormActivate, Qt::QueuedConnection);
}

void TfrmMain::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        // Anything that may wait on other processes (the session bus) comes after the window
        // is on the screen.
        QMetaObject::invokeMethod(this, &TfrmMain::afterFirstPaint, Qt::QueuedConnection);
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (frameEventFilter(watched, event))
        return true;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Taking the press gives the label the release too: a click is a press and a release
        // on it.
        if (watched == ltoday && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ltodayPressed_ = true;
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == ltoday && ltodayPressed_) {
            ltodayPressed_ = false;
            if (ltoday->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                ltodayClick();
            return true;
        }
        break;
    case QEvent::Enter:
        // Hovering gives the keyboard focus, so the wheel acts on the control under the pointer.
        if (watched == gnews || watched == note) {
            activateWindow();
            static_cast<QWidget*>(watched)->setFocus(Qt::MouseFocusReason);
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::mousePressEvent(QMouseEvent* event) {
    if (frameMousePress(event))
        return;
    QWidget::mousePressEvent(event);
}

void TfrmMain::mouseMoveEvent(QMouseEvent* event) {
    if (frameMouseMove(event))
        return;
    QWidget::mouseMoveEvent(event);
}

void TfrmMain::mouseReleaseEvent(QMouseEvent* event) {
    if (frameMouseRelease(event))
        return;
    QWidget::mouseReleaseEvent(event);
}

} // namespace pellory::ui
