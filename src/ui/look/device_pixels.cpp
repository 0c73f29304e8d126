#include "ui/look/device_pixels.h"

#include <QChildEvent>
#include <QEvent>
#include <QFrame>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace pellory::ui {

namespace {

qreal scaleOf(const QPainter& p) {
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

// From here on the painter draws in device pixels; returns the logical-to-device map.
QTransform toDevicePixels(QPainter& p) {
    const QTransform device = p.deviceTransform();
    p.setWorldTransform(device.inverted() * p.worldTransform());
    return device;
}

// Over its frame's children: draws the frame and lets every input through.
class FrameOverlay : public QWidget {
public:
    explicit FrameOverlay(QFrame* frame) : QWidget(frame), frame_(frame) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(frame->rect());
        frame->installEventFilter(this);
        for (QObject* child : frame->children())
            if (child != this)
                child->installEventFilter(this);
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == frame_ && event->type() == QEvent::Resize)
            setGeometry(frame_->rect());
        // Over every child, also a scroll bar that its area raises when it lays it out.
        if (watched == frame_ && event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child != this)
                child->installEventFilter(this);
        }
        if (watched != frame_ && event->type() == QEvent::ZOrderChange &&
            frame_->children().constLast() != this) {
            // At once: a grab lays the area out and draws it right away.
            raise();
            return false;
        }
        if (watched == frame_ && frame_->children().constLast() != this && !raising_) {
            raising_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    raising_ = false;
                    raise();
                },
                Qt::QueuedConnection);
        }
        // The frame's own line, rounded by the toolkit, would show beside ours.
        if (watched == frame_ && event->type() == QEvent::Paint)
            return true;
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintHairFrame(p, rect(), frame_->palette().color(QPalette::WindowText));
    }

private:
    QFrame* frame_;
    bool raising_ = false;
};

} // namespace

int wholeScale(qreal scale) {
    return std::max(1, static_cast<int>(std::floor(scale + 0.5)));
}

void paintHairFrame(QPainter& p, const QRect& r, const QColor& colour) {
    const int k = wholeScale(scaleOf(p));
    p.save();
    const QRectF d = toDevicePixels(p).mapRect(QRectF(r));
    // The outer edges on the nearest device pixel boundary; the line grows inward.
    const int left = qRound(d.left());
    const int top = qRound(d.top());
    const int right = qRound(d.right());
    const int bottom = qRound(d.bottom());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(left, top, right - left, k), colour);
    p.fillRect(QRect(left, bottom - k, right - left, k), colour);
    p.fillRect(QRect(left, top, k, bottom - top), colour);
    p.fillRect(QRect(right - k, top, k, bottom - top), colour);
    p.restore();
}

void paintPixelArt(QPainter& p, const QRect& box, const QImage& art) {
    if (art.isNull())
        return;
    const int k = wholeScale(scaleOf(p));
    p.save();
    const QPointF centre = toDevicePixels(p).map(QRectF(box).center());
    const QPoint at(qRound(centre.x() - art.width() * k / 2.0),
                    qRound(centre.y() - art.height() * k / 2.0));
    const QImage scaled =
        k == 1 ? art : art.scaled(art.size() * k, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(at, scaled);
    p.restore();
}

void keepFrameCrisp(QFrame* frame) {
    new FrameOverlay(frame);
}

} // namespace pellory::ui
