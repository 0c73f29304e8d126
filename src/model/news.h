#pragma once
// The cache of economic-calendar events.

#include "model/datetime.h"
#include "model/impact.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

namespace pellory {

// The feed's forecast and previous values of an event; empty when it gave none.
struct EventDetails {
    std::string forecast;
    std::string previous;

    bool empty() const { return forecast.empty() && previous.empty(); }
    friend bool operator==(const EventDetails&, const EventDetails&) = default;
};

struct NewsEvent {
    std::string title;   // UTF-8, trimmed, no '|'
    std::string country; // currency code or "ALL"
    Instant datetime{};  // the feed's time (GMT)
    std::uint8_t impact = impactOther;
    // Travels with the event but is no part of its identity (sameEvent).
    EventDetails details = {};

    friend bool operator==(const NewsEvent&, const NewsEvent&) = default;
};

// The duplicate rule: title, country, datetime and impact all equal. Details do not count.
inline bool sameEvent(const NewsEvent& a, const NewsEvent& b) {
    return a.title == b.title && a.country == b.country && a.datetime == b.datetime &&
           a.impact == b.impact;
}

// Hashes what sameEvent compares.
struct SameEventHash {
    std::size_t operator()(const NewsEvent& n) const;
};
struct SameEventEqual {
    bool operator()(const NewsEvent& a, const NewsEvent& b) const { return sameEvent(a, b); }
};
// Details looked up by event identity.
using DetailsByEvent = std::unordered_map<NewsEvent, EventDetails, SameEventHash, SameEventEqual>;

// Ordered list of events with a multiset index over the four fields, so that the duplicate test
// of addEvent costs O(1) while giving exactly the answer of a scan of the whole list. The index
// is built by the first duplicate test after a sort (a load never needs it) and is one table of
// positions: no copy of an entry, no allocation per entry. Not for use from several threads at
// once, duplicate tests included.
class NewsList {
public:
    static constexpr std::size_t kMaxNews = 10000;

    std::size_t size() const { return items_.size() - head_; }
    bool empty() const { return size() == 0; }
    const NewsEvent& operator[](std::size_t i) const { return items_[head_ + i]; }
    auto begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    auto end() const { return items_.end(); }

    // Room for `count` entries in all, so that a list of known length is one allocation.
    void reserve(std::size_t count) { items_.reserve(head_ + count); }
    // Appends without the duplicate check or the cap (entries read from the settings file).
    void append(NewsEvent n);
    // Adds unless an equal entry is present; then, when the list has grown beyond `cap`, drops
    // entry 0 (once: a longer list read from the settings file keeps its length).
    // Returns true when the event was added. An equal entry takes the new event's details.
    bool addEvent(const NewsEvent& n, std::size_t cap = kMaxNews);
    bool contains(const NewsEvent& n) const;
    // Sorts lo..hi (inclusive) by datetime, earliest first; entries with the same time keep
    // their order.
    void sortByTime(std::ptrdiff_t lo, std::ptrdiff_t hi);
    void sortAll() { sortByTime(0, static_cast<std::ptrdiff_t>(size()) - 1); }
    void clear();
    // Every entry found in `byEvent` takes the details given there; the others keep theirs.
    void applyDetails(const DetailsByEvent& byEvent);
    // True when every entry's datetime is <= the next one's, so that a range
    // of times can be found by binary search. Kept up to date by every change.
    bool isSorted() const { return sorted_; }

private:
    static std::size_t keyHash(const NewsEvent& n) { return SameEventHash{}(n); }
    // Finds out again whether the whole list is in order.
    void updateSorted();
    // Appends an entry known to have no copy with other details.
    void push(NewsEvent n);
    void dropFront();
    void buildIndex() const;
    // Puts position `pos` into the table, which has room for it.
    void insertSlot(std::size_t pos) const;
    std::size_t homeSlot(const NewsEvent& n) const { return keyHash(n) & (slots_.size() - 1); }
    void indexAdd(std::size_t pos);
    void indexRemove(std::size_t pos);
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    // Position of an entry that is this event, or npos; builds the index when it is stale.
    std::size_t find(const NewsEvent& n) const;
    // All entries that are this event take `details`: one pass over its run of the table.
    void setDetails(const NewsEvent& event, const EventDetails& details);

    // Entries dropped from the front stay as empty husks before head_ until they are half the
    // vector, so that dropping one never moves the others nor renumbers the index.
    std::vector<NewsEvent> items_;
    std::size_t head_ = 0;
    // Open addressing over positions in items_ (+1; 0 is a free slot), at most half full.
    mutable std::vector<std::uint32_t> slots_;
    mutable std::size_t indexed_ = 0; // entries in slots_
    mutable bool indexValid_ = false;
    bool sorted_ = true;
    // No entry has details yet: an append without them has no copy to bring into line, so a
    // load appends without the index.
    bool plain_ = true;
};

} // namespace pellory
