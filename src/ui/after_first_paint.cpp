#include "ui/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace pellory::ui {

AfterFirstPaint::AfterFirstPaint(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
}

void AfterFirstPaint::then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    if (painted_ && !queued_) {
        queued_ = true;
        QTimer::singleShot(0, this, [this] { runSteps(); });
    }
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        window_.removeEventFilter(this);
        // The children paint and the frame is flushed after this event; the steps come later.
        if (!steps_.empty() && !queued_) {
            queued_ = true;
            QTimer::singleShot(0, this, [this] { runSteps(); });
        }
    }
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
