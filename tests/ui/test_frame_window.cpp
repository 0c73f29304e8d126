// The borderless frame on a stand-alone window: zones, cursors, our own move and resize.

#include "frame_support.h"
#include "ui/frame/window_frame.h"
#include "ui/look/centring.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace pellory::ui {
namespace {

using namespace testing;

TEST(FrameGeometry, CentringTruncatesAndStaysOnTheDesktop) {
    const QRect desktop(0, 0, 1024, 768);
    // (615 - 288) / 2 = 163.5 and (410 - 300) / 2 = 55: truncated.
    EXPECT_EQ(centredPosition(QRect(100, 50, 615, 410), QSize(288, 300), desktop),
              QPoint(263, 105));
    // Odd negative halves truncate toward zero, then the desktop's corner wins.
    EXPECT_EQ(centredPosition(QRect(-500, -400, 615, 411), QSize(288, 300), desktop), QPoint(0, 0));
    EXPECT_EQ(centredPosition(QRect(0, 0, 1025, 769), QSize(614, 410), desktop), QPoint(205, 179));
}

TEST(FrameGeometry, ResizingKeepsTheOppositeEdgesAndTheLimits) {
    const QRect start(100, 100, 700, 500);
    const QSize min(615, 410);
    const QSize max(2000, 2000);
    // Dragging the left edge far right stops at the smallest width; the right edge stays.
    EXPECT_EQ(resizedGeometry(start, Qt::LeftEdge, {500, 0}, min, max), QRect(185, 100, 615, 500));
    // The top-left corner outwards grows both ways.
    EXPECT_EQ(resizedGeometry(start, Qt::TopEdge | Qt::LeftEdge, {-20, -30}, min, max),
              QRect(80, 70, 720, 530));
    // Bottom-right beyond the largest size.
    EXPECT_EQ(resizedGeometry(start, Qt::BottomEdge | Qt::RightEdge, {5000, 5000}, min, max),
              QRect(100, 100, 2000, 2000));
    // The bottom edge upwards past the smallest height.
    EXPECT_EQ(resizedGeometry(start, Qt::BottomEdge, {0, -300}, min, max),
              QRect(100, 100, 700, 410));
}

// A borderless window shaped like the main one: a background, a dragging label, a click label,
// a tool button in the top rows, and an editor with a window of its own.
class FramedWindow : public QWidget {
public:
    FramedWindow() : frame(this, true) {
        setWindowFlag(Qt::FramelessWindowHint);
        setMinimumSize(615, 410);
        setMaximumSize(2000, 2000);
        newsLabel = new QLabel(QStringLiteral("News for Today"), this);
        newsLabel->setGeometry(208, 8, 120, 16);
        todayLabel = new QLabel(QStringLiteral("Today"), this);
        todayLabel->setGeometry(60, 8, 100, 16);
        todayLabel->setCursor(Qt::PointingHandCursor);
        edge = new QLabel(QStringLiteral("edge"), this);
        edge->setGeometry(0, 100, 40, 16);
        minimizeButton = new QToolButton(this);
        minimizeButton->setGeometry(535, 2, 23, 22);
        noteEdit = new QPlainTextEdit(this);
        noteEdit->setGeometry(8, 215, 599, 183);
        frame.addSurface(newsLabel, [] { return true; });
        frame.addSurface(edge, [] { return true; });
        frame.addSurface(todayLabel, nullptr);
        frame.addSurface(minimizeButton, nullptr);
        frame.addPlainChild(noteEdit);
        frame.systemMove = [] { return false; };
        frame.systemResize = [](Qt::Edges) { return false; };
        QObject::connect(minimizeButton, &QToolButton::clicked, [this] { ++buttonClicks; });
        setGeometry(200, 150, 615, 410);
        show();
    }

    WindowFrame frame;
    QLabel* newsLabel;
    QLabel* todayLabel;
    QLabel* edge;
    QToolButton* minimizeButton;
    QPlainTextEdit* noteEdit;
    int buttonClicks = 0;
    int backgroundPresses = 0;

protected:
    // Reached only by presses the frame did not take.
    void mousePressEvent(QMouseEvent*) override { ++backgroundPresses; }
};

TEST(FrameWindow, DraggingTheBackgroundOrADragLabelMovesTheWindow) {
    FramedWindow w;
    mouseDrag(&w, {300, 200}, {340, 170});
    EXPECT_EQ(w.geometry(), QRect(240, 120, 615, 410));

    mouseDrag(w.newsLabel, {10, 5}, {-30, 25});
    EXPECT_EQ(w.geometry(), QRect(200, 140, 615, 410));
}

TEST(FrameWindow, AHoverAfterALostReleaseNoLongerMovesTheWindow) {
    FramedWindow w;
    mousePress(&w, {300, 200});
    mouseMove(&w, {320, 200}, true);
    EXPECT_EQ(w.geometry(), QRect(220, 150, 615, 410));
    // No release arrives; the next move comes without a button held.
    mouseMove(&w, {100, 100}, false);
    EXPECT_EQ(w.geometry(), QRect(220, 150, 615, 410));
    EXPECT_FALSE(w.frame.following());
}

TEST(FrameWindow, PressingTheClickLabelDoesNotMoveTheWindow) {
    FramedWindow w;
    int labelPresses = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress)
                ++*n;
            return false;
        }
    } counter(&labelPresses);
    // Installed first, so the frame's filter runs before it, as in the real window.
    w.todayLabel->installEventFilter(&counter);
    w.frame.addSurface(w.todayLabel, nullptr);
    mouseDrag(w.todayLabel, {10, 5}, {60, 45});
    EXPECT_EQ(w.geometry(), QRect(200, 150, 615, 410));
    EXPECT_EQ(labelPresses, 1);
}

TEST(FrameWindow, EdgesResizeWithinTheLimits) {
    FramedWindow w;
    // dl = 3, dt = 3: the top-left corner.
    mouseDrag(&w, {3, 3}, {-47, -27});
    EXPECT_EQ(w.geometry(), QRect(150, 120, 665, 440));
    // The right edge at dr = 5, pulled far left: the smallest width, the left edge stays.
    mouseDrag(&w, {w.width() - 5, 200}, {-2000, 200});
    EXPECT_EQ(w.geometry(), QRect(150, 120, 615, 440));
    // The bottom edge at db = 6 pulled far down: the largest height.
    mouseDrag(&w, {300, w.height() - 6}, {300, 5000});
    EXPECT_EQ(w.geometry(), QRect(150, 120, 615, 2000));
    // dl = 7 is no zone: the window moves instead.
    mouseDrag(&w, {7, 300}, {17, 300});
    EXPECT_EQ(w.geometry(), QRect(160, 120, 615, 2000));
}

TEST(FrameWindow, ASurfaceAtTheEdgeResizesToo) {
    FramedWindow w;
    // The label lies along the left edge: at dl = 2 it resizes, at dl = 20 it moves.
    mouseDrag(w.edge, {2, 5}, {-48, 5});
    EXPECT_EQ(w.geometry(), QRect(150, 150, 665, 410));
    mouseDrag(w.edge, {20, 5}, {30, 5});
    EXPECT_EQ(w.geometry(), QRect(160, 150, 665, 410));
}

TEST(FrameWindow, TheTopRowsOverAToolButtonResizeInsteadOfClicking) {
    FramedWindow w;
    // Window row 4 is the button's row 2: a zone.
    mouseDrag(w.minimizeButton, {10, 2}, {10, -8});
    EXPECT_EQ(w.buttonClicks, 0);
    EXPECT_EQ(w.geometry(), QRect(200, 140, 615, 420));
    // Window row 9 (the button's row 7) is no zone: an ordinary click.
    mouseClick(w.minimizeButton, {10, 7});
    EXPECT_EQ(w.buttonClicks, 1);
    EXPECT_EQ(w.geometry(), QRect(200, 140, 615, 420));
}

TEST(FrameWindow, TheSystemMovesWhenItCan) {
    FramedWindow w;
    int moves = 0;
    Qt::Edges resized;
    w.frame.systemMove = [&] { return ++moves > 0; };
    w.frame.systemResize = [&](Qt::Edges edges) {
        resized = edges;
        return true;
    };
    mouseDrag(&w, {300, 200}, {350, 250});
    mouseDrag(&w, {w.width() - 1, w.height() - 1}, {w.width() + 50, w.height()});
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(resized, Qt::BottomEdge | Qt::RightEdge);
    // The window system does the work: the frame did not follow the pointer itself.
    EXPECT_EQ(w.geometry(), QRect(200, 150, 615, 410));
}

// The window system is handed left presses only, and only while the button is still down: it
// waits for a release of button 1, so anything else would leave the window stuck to the pointer.
TEST(FrameWindow, OnlyAHeldLeftButtonGoesToTheSystemOtherButtonsFollowUntilTheirRelease) {
    struct Case {
        const char* name;
        Qt::MouseButton button;
        bool leftStillDown;
        QPoint from;
        bool systemTakesOver;
        QRect after; // the window's geometry once the drag by (+30, +20) ended
    };
    const Case cases[] = {
        {"left on the background", Qt::LeftButton, true, {300, 200}, true, {200, 150, 615, 410}},
        {"left already released", Qt::LeftButton, false, {300, 200}, false, {230, 170, 615, 410}},
        {"right on the background", Qt::RightButton, true, {300, 200}, false, {230, 170, 615, 410}},
        {"middle on the background",
         Qt::MiddleButton,
         true,
         {300, 200},
         false,
         {230, 170, 615, 410}},
        {"right in the bottom-right zone",
         Qt::RightButton,
         true,
         {613, 408},
         false,
         {200, 150, 645, 430}},
        {"left in the bottom-right zone",
         Qt::LeftButton,
         true,
         {613, 408},
         true,
         {200, 150, 615, 410}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramedWindow w;
        int requests = 0;
        w.frame.systemMove = [&] { return ++requests > 0; };
        w.frame.systemResize = [&](Qt::Edges) { return ++requests > 0; };
        w.frame.leftButtonHeld = [&] { return c.leftStillDown; };
        mouseDrag(&w, c.from, c.from + QPoint(30, 20), c.button);
        EXPECT_EQ(requests, c.systemTakesOver ? 1 : 0);
        EXPECT_EQ(w.geometry(), c.after);
        // The release ended it: a later move with no button held leaves the window alone.
        EXPECT_FALSE(w.frame.following());
        mouseMove(&w, {100, 100}, false);
        EXPECT_EQ(w.geometry(), c.after);
    }
}

// A Wayland compositor moves windows for any button and nothing else moves them there.
TEST(FrameWindow, WhereOnlyTheSystemMovesWindowsEveryButtonGoesToIt) {
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        FramedWindow w;
        int moves = 0;
        Qt::Edges resized;
        w.frame.systemMovesAnyButton = true;
        w.frame.systemMove = [&] { return ++moves > 0; };
        w.frame.systemResize = [&](Qt::Edges edges) {
            resized = edges;
            return true;
        };
        w.frame.leftButtonHeld = [] { return false; };
        mouseDrag(&w, {300, 200}, {330, 220}, button);
        mouseDrag(&w, {613, 408}, {640, 420}, button);
        EXPECT_EQ(moves, 1);
        EXPECT_EQ(resized, Qt::BottomEdge | Qt::RightEdge);
        EXPECT_FALSE(w.frame.following());
        EXPECT_EQ(w.geometry(), QRect(200, 150, 615, 410));
    }
}

TEST(FrameWindow, HoverShowsTheZoneCursorAndGivesBackTheWidgetsOwn) {
    FramedWindow w;
    mouseMove(&w, {w.width() - 2, w.height() - 3}, false);
    EXPECT_EQ(w.cursor().shape(), Qt::SizeFDiagCursor);
    mouseMove(&w, {w.width() - 2, 3}, false);
    EXPECT_EQ(w.cursor().shape(), Qt::SizeBDiagCursor);
    mouseMove(&w, {300, 200}, false);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);

    // Over the label at the left edge, then inside it: no cursor of its own again.
    mouseMove(w.edge, {1, 5}, false);
    EXPECT_EQ(w.edge->cursor().shape(), Qt::SizeHorCursor);
    mouseMove(w.edge, {20, 5}, false);
    EXPECT_FALSE(w.edge->testAttribute(Qt::WA_SetCursor));
    // A label with a cursor of its own gets it back.
    w.edge->setCursor(Qt::PointingHandCursor);
    mouseMove(w.edge, {1, 5}, false);
    EXPECT_EQ(w.edge->cursor().shape(), Qt::SizeHorCursor);
    mouseMove(w.edge, {20, 5}, false);
    EXPECT_EQ(w.edge->cursor().shape(), Qt::PointingHandCursor);

    // Entering the editor drops a resize cursor the background still showed.
    mouseMove(&w, {2, 300}, false);
    EXPECT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.noteEdit, &enter);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace pellory::ui
