#pragma once
// The event grid: four owner-drawn text columns, fixed-height rows, no grid lines, no selection.
// It scrolls by whole rows; the main window decides what each cell looks like (drawCell).

#include <QAbstractScrollArea>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QPainter;

namespace pellory::ui {

class NewsGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kColumns = 4;
    static constexpr int kDefaultRowHeight = 22;

    // Paints one cell: column, row, the cell's rectangle in viewport coordinates.
    using DrawCell = std::function<void(QPainter&, int, int, const QRect&)>;

    explicit NewsGrid(QWidget* parent = nullptr);

    void setDrawCell(DrawCell draw) { drawCell_ = std::move(draw); }
    // The tooltip of a row, asked when the pointer rests on it; an empty text shows none.
    using RowToolTip = std::function<QString(int)>;
    void setRowToolTip(RowToolTip tip) { rowToolTip_ = std::move(tip); }
    // What a screen reader reads for a row: every column in words, impact included.
    using RowReading = std::function<QString(int)>;
    void setRowReading(RowReading reading) { rowReading_ = std::move(reading); }
    QString rowReading(int row) const { return rowReading_ ? rowReading_(row) : QString(); }
    // Tells assistive technology, when one listens, that the rows were filled anew.
    void announceRows();
    // Whether the focus mark shows: the grid has the focus and it came by the keyboard.
    bool focusMarkShown() const { return hasFocus() && keyboardFocus_; }
    // The row under a viewport y coordinate; -1 below the last row.
    int rowAt(int y) const;

    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Never less than 1; new rows are empty.
    void setRowCount(int count);
    // Empties every cell and leaves one row.
    void clear();
    const QString& cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    int colWidth(int col) const { return colWidths_[static_cast<std::size_t>(col)]; }
    void setColWidth(int col, int width);

    int defaultRowHeight() const { return kDefaultRowHeight; }
    int clientHeight() const;
    // Rows that fit the client area completely.
    int visibleRowCount() const;
    int topRow() const { return topRow_; }
    // Scrolls so that `row` is the first row shown, as far as the rows allow.
    void setTopRow(int row);

    // One notch of the wheel; each moves the view by one row when it can. Always handled.
    void wheelDown();
    void wheelUp();

    // The rectangle of a cell in viewport coordinates (also for rows scrolled out of view).
    QRect cellRect(int col, int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateScrollBar();
    int maxTopRow() const;
    void handleWheel(QWheelEvent* event);

    std::vector<std::array<QString, kColumns>> rows_;
    std::array<int, kColumns> colWidths_{10, 60, 40, 290};
    int topRow_ = 0;
    int wheelRemainder_ = 0;
    bool syncingScrollBar_ = false;
    DrawCell drawCell_;
    RowToolTip rowToolTip_;
    RowReading rowReading_;
    // The focus came from the keyboard (Tab, a shortcut), not from the pointer resting here.
    bool keyboardFocus_ = false;
};

} // namespace pellory::ui
