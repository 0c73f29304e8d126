#include "ui/frame/window_frame.h"

#include "desktop/toolkit_platform.h"
#include "desktop/x11_server.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace pellory::ui {

QRect resizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize min, QSize max) {
    int left = start.x();
    int top = start.y();
    int right = start.x() + start.width();
    int bottom = start.y() + start.height();
    if (edges & Qt::LeftEdge)
        left = std::clamp(left + delta.x(), right - max.width(), right - min.width());
    if (edges & Qt::RightEdge)
        right = std::clamp(right + delta.x(), left + min.width(), left + max.width());
    if (edges & Qt::TopEdge)
        top = std::clamp(top + delta.y(), bottom - max.height(), bottom - min.height());
    if (edges & Qt::BottomEdge)
        bottom = std::clamp(bottom + delta.y(), top + min.height(), top + max.height());
    return {left, top, right - left, bottom - top};
}

WindowFrame::WindowFrame(QWidget* window, bool resizable) : window_(window), resizable_(resizable) {
    systemMove = [this] {
        QWindow* handle = window_->windowHandle();
        return handle && handle->startSystemMove();
    };
    systemResize = [this](Qt::Edges edges) {
        QWindow* handle = window_->windowHandle();
        return handle && handle->startSystemResize(edges);
    };
    leftButtonHeld = desktop::leftButtonHeldNow;
    systemMovesAnyButton = desktop::onNativeWayland();
    // Hover moves show the resize cursors.
    window_->setMouseTracking(true);
    window_->installEventFilter(this);
}

WindowFrame::~WindowFrame() = default;

void WindowFrame::addSurface(QWidget* widget, std::function<bool()> drags) {
    surfaces_[widget] = std::move(drags);
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

void WindowFrame::addPlainChild(QWidget* widget) {
    plainChildren_[widget] = true;
    widget->installEventFilter(this);
}

HitZone WindowFrame::zoneAt(QPoint global) const {
    return resizable_ ? hitZone(window_->geometry(), global) : HitZone::None;
}

bool WindowFrame::press(QWidget* source, QMouseEvent* event, bool drags) {
    // A press a child ignored reaches its parent too; it belongs to the child, not to the frame.
    if (source->childAt(event->position().toPoint()))
        return false;
    // Like a title bar, any mouse button moves the window. The window system is told of the
    // left button only and waits for its release: for any other button, or a left press that
    // is already over, we follow the pointer ourselves until the release.
    const QPoint global = event->globalPosition().toPoint();
    const HitZone zone = zoneAt(global);
    if (zone == HitZone::None && !drags)
        return false;
    const bool systemMayTakeOver = systemMovesAnyButton || (event->button() == Qt::LeftButton &&
                                                            leftButtonHeld && leftButtonHeld());
    const bool systemTookOver =
        systemMayTakeOver && (zone == HitZone::None ? systemMove() : systemResize(zoneEdges(zone)));
    if (!systemTookOver) {
        op_ = zone == HitZone::None ? Op::Move : Op::Resize;
        edges_ = zoneEdges(zone);
        pressGlobal_ = global;
        startGeometry_ = window_->geometry();
    }
    event->accept();
    return true;
}

void WindowFrame::follow(QMouseEvent* event) {
    const QPoint delta = event->globalPosition().toPoint() - pressGlobal_;
    if (op_ == Op::Move) {
        window_->move(startGeometry_.topLeft() + delta);
        return;
    }
    window_->setGeometry(resizedGeometry(startGeometry_, edges_, delta, window_->minimumSize(),
                                         window_->maximumSize()));
}

void WindowFrame::showZoneCursor(QWidget* widget, HitZone zone) {
    const auto saved = savedCursors_.find(widget);
    if (zone != HitZone::None) {
        if (saved == savedCursors_.end()) {
            savedCursors_[widget] = widget->testAttribute(Qt::WA_SetCursor)
                                        ? std::optional<QCursor>(widget->cursor())
                                        : std::nullopt;
        }
        widget->setCursor(zoneCursor(zone));
        return;
    }
    if (saved == savedCursors_.end())
        return;
    if (saved->second)
        widget->setCursor(*saved->second);
    else
        widget->unsetCursor();
    savedCursors_.erase(saved);
}

bool WindowFrame::move(QWidget* under, QMouseEvent* event) {
    // A release we never saw (the pointer grabbed elsewhere) ends our own move or resize.
    if (event->buttons() == Qt::NoButton)
        op_ = Op::None;
    if (op_ != Op::None) {
        follow(event);
        return true;
    }
    if (event->buttons() == Qt::NoButton)
        showZoneCursor(under, zoneAt(event->globalPosition().toPoint()));
    return false;
}

bool WindowFrame::release(QMouseEvent* event) {
    if (op_ == Op::None)
        return false;
    follow(event);
    op_ = Op::None;
    return true;
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // The window's own events: over its background, or passed up by a child that ignored them.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return press(window_, static_cast<QMouseEvent*>(event), true);
        case QEvent::MouseMove:
            return move(window_, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return release(static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }
    const auto surface = surfaces_.find(watched);
    if (surface == surfaces_.end()) {
        // A child with a window of its own: the background's resize cursor must not leak into it.
        if (event->type() == QEvent::Enter && plainChildren_.count(watched))
            showZoneCursor(window_, HitZone::None);
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return press(widget, static_cast<QMouseEvent*>(event),
                     surface->second && surface->second());
    case QEvent::MouseMove:
        return move(widget, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return release(static_cast<QMouseEvent*>(event));
    case QEvent::Enter:
        showZoneCursor(window_, HitZone::None);
        return false;
    case QEvent::Leave:
        showZoneCursor(widget, HitZone::None);
        return false;
    default:
        return false;
    }
}

} // namespace pellory::ui
