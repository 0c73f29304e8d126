/*
 * Gives assistive technology Qt accessible interfaces for the event grid, the day calendar and the
 * main window, handed out by a factory that is installed once. Grid rows and calendar parts are
 * DrawnPart objects without widgets of their own; each answers from its owner widget on every
 * query. The owner's interface creates them lazily through a PartCache, which registers each part
 * with Qt and unregisters it when the cache trims it or is destroyed. The grid's children are its
 * rows. The calendar's children are its title parts followed by kDayCells day cells.
 */
#include "ui/accessibility.h"

#include "ui/main_window.h"
#include "ui/widgets/day_calendar.h"
#include "ui/widgets/news_grid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

namespace pellory::ui {

namespace {

// A part of a control drawn by the control itself, with no widget of its own: a grid row, a day
// of the calendar. It asks its owner for everything, so it is never out of date.
class DrawnPart : public QAccessibleInterface {
public:
    // The owner is held in a QPointer, so it becomes null when the widget is destroyed and isValid
    // turns false.
    DrawnPart(QWidget* owner, int index) : owner_(owner), index_(index) {}

    // No QObject backs a drawn part.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        // The parent is looked up in Qt's registry, which gives the owner's GridInterface or
        // CalendarInterface.
        return QAccessible::queryAccessibleInterface(owner_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    int index() const { return index_; }

protected:
    // The part's rectangle in the owner's coordinates, made global.
    QRect globalRect(const QRect& local, const QWidget* in) const {
        // An empty local rectangle stays empty. Only the top-left corner is mapped to global
        // coordinates; the size is kept.
        return local.isEmpty() ? QRect() : QRect(in->mapToGlobal(local.topLeft()), local.size());
    }

    QPointer<QWidget> owner_;
    int index_;
};

// Creates the parts of an owner on demand and keeps them registered (Qt's registry gives each
// an id that assistive technology holds on to) until the owner's interface goes.
class PartCache {
public:
    using Make = std::function<QAccessibleInterface*(int)>;
    // Every registered part is unregistered; a zero id marks a slot that was never asked for.
    ~PartCache() {
        for (QAccessible::Id id : ids_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }
    // A part is registered the first time it is asked for and fetched from the registry
    // afterwards. For example, asking for index 3 on an empty cache grows it to four zero slots
    // and registers only slot 3.
    QAccessibleInterface* part(int index, const Make& make) {
        if (index < 0)
            return nullptr;
        if (static_cast<std::size_t>(index) >= ids_.size())
            ids_.resize(static_cast<std::size_t>(index) + 1, 0);
        QAccessible::Id& id = ids_[static_cast<std::size_t>(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(make(index));
        return QAccessible::accessibleInterface(id);
    }
    // Parts beyond `count` no longer exist: rows of another day.
    void trim(int count) {
        // Trimming works from the end, unregistering each registered part.
        while (static_cast<int>(ids_.size()) > count) {
            if (ids_.back())
                QAccessible::deleteAccessibleInterface(ids_.back());
            ids_.pop_back();
        }
    }
    // A linear search of the cached ids; a part that is not cached gives -1.
    int indexOf(const QAccessibleInterface* part) const {
        for (std::size_t k = 0; k < ids_.size(); ++k)
            if (ids_[k] && QAccessible::accessibleInterface(ids_[k]) == part)
                return static_cast<int>(k);
        return -1;
    }

private:
    std::vector<QAccessible::Id> ids_;
};

// ---- The event grid ----

class GridRow : public DrawnPart {
public:
    using DrawnPart::DrawnPart;

    // Rows beyond the current row count, left over from a longer day, read as invalid.
    bool isValid() const override { return grid() && index_ < grid()->rowCount(); }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return grid()->rowReading(index_);
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        // The rectangle of column 0 is stretched to the viewport's width so that it covers the
        // whole row.
        QRect row = grid()->cellRect(0, index_);
        row.setWidth(grid()->viewport()->width());
        return globalRect(row, grid()->viewport());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        if (!isValid())
            return s;
        const int top = grid()->topRow();
        // Rows scrolled out of the grid's view are there, but not on the screen.
        s.offscreen = index_ < top || index_ > top + grid()->visibleRowCount();
        s.invisible = !grid()->isVisible();
        return s;
    }

private:
    NewsGrid* grid() const { return static_cast<NewsGrid*>(owner_.data()); }
};

class GridInterface : public QAccessibleWidget {
public:
    explicit GridInterface(NewsGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}

    int childCount() const override { return grid()->rowCount(); }
    QAccessibleInterface* child(int index) const override {
        const int rows = grid()->rowCount();
        // Before answering, the cache is trimmed to the current row count, so rows dropped since
        // the last call are unregistered.
        rows_.trim(rows);
        if (index >= rows)
            return nullptr;
        return rows_.part(index, [this](int row) { return new GridRow(grid(), row); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return rows_.indexOf(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point is taken into viewport coordinates; anything outside the viewport, such as a
        // header, has no row.
        const QPoint at = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!grid()->viewport()->rect().contains(at))
            return nullptr;
        const int row = grid()->rowAt(at.y());
        return row >= 0 ? child(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description && grid()->accessibleDescription().isEmpty())
            return QStringLiteral("%1 rows").arg(grid()->rowCount());
        return QAccessibleWidget::text(t);
    }

private:
    NewsGrid* grid() const { return static_cast<NewsGrid*>(widget()); }
    // Mutable because Qt's child() is const, but answering it may register parts.
    mutable PartCache rows_;
};

// ---- The calendar ----

// The parts of the title bar before the days, in the order they are read.
enum TitlePart { previousMonth, nextMonth, monthName, yearNumber, titleParts };
constexpr int kDayCells = DayCalendar::kWeeks * DayCalendar::kDays;

class CalendarPart : public DrawnPart {
public:
    using DrawnPart::DrawnPart;

    // The index range is fixed, so the part is valid as long as the calendar exists.
    bool isValid() const override { return calendar() != nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return name();
        if (t == QAccessible::Description && index_ == monthName)
            return QStringLiteral("Choose the month");
        if (t == QAccessible::Description && index_ == yearNumber)
            return QStringLiteral("Type another year");
        return {};
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        const DayCalendar* cal = calendar();
        QRect local;
        switch (index_) {
        case previousMonth:
            local = cal->zoneRect(DayCalendar::Zone::PreviousMonth);
            break;
        case nextMonth:
            local = cal->zoneRect(DayCalendar::Zone::NextMonth);
            break;
        case monthName:
            local = cal->zoneRect(DayCalendar::Zone::Month);
            break;
        case yearNumber:
            local = cal->zoneRect(DayCalendar::Zone::Year);
            break;
        default:
            // Day cells come after the title parts, laid out row by row. With kDays of 7, index
            // titleParts+9 is row 1, column 2.
            local = cal->cellRect(dayIndex() / DayCalendar::kDays, dayIndex() % DayCalendar::kDays);
            break;
        }
        return globalRect(local, cal);
    }
    QAccessible::Role role() const override {
        // The month name opens a menu, the other title parts are plain buttons, and the days are
        // cells.
        if (index_ == monthName)
            return QAccessible::ButtonMenu;
        return index_ < titleParts ? QAccessible::Button : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        // Title parts report an empty state.
        if (!isValid() || index_ < titleParts)
            return s;
        const DayCalendar* cal = calendar();
        s.selectable = true;
        s.focusable = true;
        // Only the cell of the selected date is selected, and it is focused only while the
        // calendar has focus.
        if (date() == cal->selectedDate()) {
            s.selected = true;
            s.focused = cal->hasFocus();
        }
        return s;
    }

private:
    DayCalendar* calendar() const { return static_cast<DayCalendar*>(owner_.data()); }
    int dayIndex() const { return index_ - titleParts; }
    QDate date() const {
        return calendar()->dateInCell(dayIndex() / DayCalendar::kDays,
                                      dayIndex() % DayCalendar::kDays);
    }
    QString name() const {
        const DayCalendar* cal = calendar();
        switch (index_) {
        case previousMonth:
            return QStringLiteral("Previous month");
        case nextMonth:
            return QStringLiteral("Next month");
        case monthName:
            return cal->locale().standaloneMonthName(cal->monthShown(), QLocale::LongFormat);
        case yearNumber:
            return QString::number(cal->yearShown());
        default:
            return cal->locale().toString(date(), QLocale::LongFormat);
        }
    }
};

class CalendarInterface : public QAccessibleWidget {
public:
    explicit CalendarInterface(DayCalendar* calendar)
        : QAccessibleWidget(calendar, QAccessible::Table) {}

    // The count is fixed, so the cache is never trimmed.
    int childCount() const override { return titleParts + kDayCells; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        return parts_.part(index, [this](int k) { return new CalendarPart(calendar(), k); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return parts_.indexOf(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Each part is tested in index order, which creates and registers every part on the first
        // search.
        for (int k = 0; k < childCount(); ++k) {
            QAccessibleInterface* part = child(k);
            if (part && part->rect().contains(x, y))
                return part;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (!calendar()->hasFocus())
            return nullptr;
        const QDate first = calendar()->dateInCell(0, 0);
        // The offset counts days from the first cell to the selected date. For example, if the
        // first cell is March 30 and April 2 is selected, the offset is 3 and the child is
        // titleParts+3; a selection outside the grid gives nullptr.
        const qint64 offset = first.daysTo(calendar()->selectedDate());
        return offset >= 0 && offset < kDayCells ? child(titleParts + static_cast<int>(offset))
                                                 : nullptr;
    }

private:
    DayCalendar* calendar() const { return static_cast<DayCalendar*>(widget()); }
    mutable PartCache parts_;
};

// A free function with the signature QAccessible::installFactory takes.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    return accessibleInterfaceFor(className, object);
}

} // namespace

QAccessibleInterface* accessibleInterfaceFor(const QString& className, QObject* object) {
    // Class names must match exactly, so a subclass with a name of its own gets none of these
    // interfaces.
    if (className == QLatin1String(NewsGrid::staticMetaObject.className()))
        return new GridInterface(static_cast<NewsGrid*>(object));
    if (className == QLatin1String(DayCalendar::staticMetaObject.className()))
        return new CalendarInterface(static_cast<DayCalendar*>(object));
    // A window without a frame is still the application's frame, named by its title.
    if (className == QLatin1String(MainWindow::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

void installAccessibleInterfaces() {
    // The static local is initialised only once, so repeated calls install the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace pellory::ui
