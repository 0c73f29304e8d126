#pragma once
// Work the window's first frame does not need, held back until that frame is painted: the window
// shows sooner, and the work still runs in the event loop's next turn.

#include <QObject>

#include <functional>
#include <vector>

class QWidget;

namespace pellory::ui {

class AfterFirstPaint : public QObject {
public:
    // Watches `window` from now on; lives as its child.
    explicit AfterFirstPaint(QWidget& window);

    // Runs `step` in the event loop's turn after the window's first paint, or in the next turn
    // when that paint has been already. Steps run in the order given. A window that is never
    // painted (mapped on a workspace out of view, say) gets its steps a second after this
    // object was made, so that the refresh never waits for the user to look.
    void then(std::function<void()> step);
    // The window was painted, or the second of waiting is over.
    bool passed() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runSteps();
    void paintedOrLate();

    QWidget& window_;
    std::vector<std::function<void()>> steps_;
    bool painted_ = false;
    bool queued_ = false;
};

} // namespace pellory::ui
