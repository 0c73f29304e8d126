#include "ui/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace pellory::ui {

namespace {
constexpr int kLatestMs = 1000;
} // namespace

AfterFirstPaint::AfterFirstPaint(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
    QTimer::singleShot(kLatestMs, this, [this] { paintedOrLate(); });
}

void AfterFirstPaint::paintedOrLate() {
    if (painted_)
        return;
    painted_ = true;
    window_.removeEventFilter(this);
    // The children paint and the frame is flushed after the paint event; the steps come later.
    if (!steps_.empty() && !queued_) {
        queued_ = true;
        QTimer::singleShot(0, this, [this] { runSteps(); });
    }
}

void AfterFirstPaint::then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    if (painted_ && !queued_) {
        queued_ = true;
        QTimer::singleShot(0, this, [this] { runSteps(); });
    }
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Paint)
        paintedOrLate();
    return false;
}

void AfterFirstPaint::runSteps() {
    // A step may add steps; they run in this same turn.
    while (!steps_.empty()) {
        auto batch = std::move(steps_);
        steps_.clear();
        for (auto& step : batch)
            step();
    }
    queued_ = false;
}

} // namespace pellory::ui
