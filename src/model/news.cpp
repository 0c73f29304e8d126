#include "model/news.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>
#include <vector>

namespace pellory {

namespace {

void hashCombine(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t SameEventHash::operator()(const NewsEvent& n) const {
    std::size_t seed = std::hash<std::string>{}(n.title);
    hashCombine(seed, std::hash<std::string>{}(n.country));
    hashCombine(seed, std::hash<std::int64_t>{}(toUnixMs(n.datetime)));
    hashCombine(seed, n.impact);
    // The table takes the low bits; these mix in the high ones.
    return seed ^ (seed >> 29) ^ (seed >> 47);
}

void NewsList::buildIndex() const {
    const std::size_t want = std::bit_ceil(std::max<std::size_t>(16, size() * 2 + 2));
    slots_.assign(want, 0);
    indexed_ = 0;
    indexValid_ = true;
    for (std::size_t pos = head_; pos < items_.size(); ++pos)
        insertSlot(pos);
}

void NewsList::insertSlot(std::size_t pos) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = homeSlot(items_[pos]);
    while (slots_[i] != 0)
        i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(pos + 1);
    ++indexed_;
}

void NewsList::indexAdd(std::size_t pos) {
    if (!indexValid_)
        return;
    if ((indexed_ + 1) * 2 > slots_.size()) {
        buildIndex(); // sized for the list as it is now, the new entry included
        return;
    }
    insertSlot(pos);
}

void NewsList::indexRemove(std::size_t pos) {
    if (!indexValid_)
        return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = homeSlot(items_[pos]);
    while (slots_[i] != pos + 1) {
        if (slots_[i] == 0)
            return;
        i = (i + 1) & mask;
    }
    // Backward shift: every later slot of the run whose home is not between the hole and
    // itself moves into the hole, so that no search stops early at it.
    for (std::size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
        const std::size_t home = homeSlot(items_[slots_[j] - 1]);
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = 0;
    --indexed_;
}

std::size_t NewsList::find(const NewsEvent& n) const {
    if (!indexValid_)
        buildIndex();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = homeSlot(n); slots_[i] != 0; i = (i + 1) & mask)
        if (sameEvent(items_[slots_[i] - 1], n))
            return slots_[i] - 1;
    return npos;
}

void NewsList::setDetails(const NewsEvent& event, const EventDetails& details) {
    // Every copy of the event is in the run that starts at its home slot.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = homeSlot(event); slots_[i] != 0; i = (i + 1) & mask)
        if (NewsEvent& item = items_[slots_[i] - 1]; sameEvent(item, event))
            item.details = details;
    if (!details.empty())
        plain_ = false;
}

void NewsList::append(NewsEvent n) {
    // Copies of one event show the same details: the latest ones.
    if (!plain_ || !n.details.empty()) {
        if (const std::size_t pos = find(n); pos != npos && items_[pos].details != n.details)
            setDetails(n, n.details);
    }
    push(std::move(n));
}

void NewsList::push(NewsEvent n) {
    if (!empty() && items_.back().datetime > n.datetime)
        sorted_ = false;
    if (!n.details.empty())
        plain_ = false;
    items_.push_back(std::move(n));
    indexAdd(items_.size() - 1);
}

bool NewsList::contains(const NewsEvent& n) const {
    return find(n) != npos;
}

void NewsList::dropFront() {
    indexRemove(head_);
    items_[head_] = NewsEvent{};
    ++head_;
    if (head_ * 2 >= items_.size()) {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
        indexValid_ = false;
    }
}

bool NewsList::addEvent(const NewsEvent& n, std::size_t cap) {
    if (const std::size_t pos = find(n); pos != npos) {
        // A later fetch of the same event brings its current details.
        if (items_[pos].details != n.details)
            setDetails(n, n.details);
        return false;
    }
    push(n);
    if (size() > cap) {
        dropFront();
        // Dropping the first entry keeps a sorted list sorted; a single survivor is sorted.
        if (size() <= 1)
            sorted_ = true;
    }
    return true;
}

void NewsList::applyDetails(const DetailsByEvent& byEvent) {
    if (byEvent.empty())
        return;
    // By identity, so copies stay alike; positions do not change, nor does the index.
    for (std::size_t pos = head_; pos < items_.size(); ++pos) {
        const auto found = byEvent.find(items_[pos]);
        if (found == byEvent.end())
            continue;
        items_[pos].details = found->second;
        if (!found->second.empty())
            plain_ = false;
    }
}

void NewsList::sortByTime(std::ptrdiff_t lo, std::ptrdiff_t hi) {
    const auto count = static_cast<std::ptrdiff_t>(size());
    if (count == 0 || lo < 0 || hi >= count || lo >= hi)
        return;
    const auto items = items_.begin() + static_cast<std::ptrdiff_t>(head_);
    // Stable: events at the same second keep their order (the file's, then the fetch's), so a
    // file saved unchanged comes back byte for byte and the next-event row stays put.
    const auto earlier = [](const NewsEvent& a, const NewsEvent& b) {
        return a.datetime < b.datetime;
    };
    if (!std::is_sorted(items + lo, items + hi + 1, earlier)) {
        // Entries change places: the positions in the index no longer hold.
        indexValid_ = false;
        std::stable_sort(items + lo, items + hi + 1, earlier);
    }
    updateSorted();
}

void NewsList::updateSorted() {
    sorted_ = true;
    for (std::size_t k = head_; k < items_.size(); ++k) {
        if (k > head_ && items_[k - 1].datetime > items_[k].datetime) {
            sorted_ = false;
            break;
        }
    }
}

void NewsList::clear() {
    items_.clear();
    head_ = 0;
    slots_ = {};
    indexed_ = 0;
    indexValid_ = false;
    sorted_ = true;
    plain_ = true;
}

} // namespace pellory
