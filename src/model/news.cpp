#include "model/news.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace pellory {

const char* impactWord(std::uint8_t impact) {
    switch (impact) {
    case impactHigh:
        return "High";
    case impactMedium:
        return "Medium";
    case impactLow:
        return "Low";
    case impactHoliday:
        return "Holiday";
    default:
        return "Other";
    }
}

std::string impactPhrase(std::uint8_t impact) {
    std::string phrase = impactWord(impact);
    if (impact >= impactLow && impact <= impactHigh)
        phrase += " impact";
    return phrase;
}

namespace {

void hashCombine(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t SameEventHash::operator()(const TNews& n) const {
    // +0.0 and -0.0 compare equal, so they must hash alike.
    const double t = n.datetime == 0.0 ? 0.0 : n.datetime;
    std::uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    std::size_t seed = std::hash<std::string>{}(n.title);
    hashCombine(seed, std::hash<std::string>{}(n.country));
    hashCombine(seed, std::hash<std::uint64_t>{}(bits));
    hashCombine(seed, n.impact);
    return seed;
}

// An entry whose time is NaN equals nothing (not even itself), so it is never found and is
// left out of the index.
NewsList::Slot* NewsList::indexAdd(const TNews& n) {
    if (std::isnan(n.datetime))
        return nullptr;
    auto it = index_.find(n);
    if (it == index_.end())
        it = index_.emplace(TNews{n.title, n.country, n.datetime, n.impact}, Slot{0, n.details})
                 .first;
    ++it->second.count;
    return &it->second;
}

void NewsList::indexRemove(const TNews& n) {
    if (std::isnan(n.datetime))
        return;
    const auto it = index_.find(n);
    if (it != index_.end() && --it->second.count == 0)
        index_.erase(it);
}

void NewsList::setDetails(Slot& slot, const TNews& event, const TNewsDetails& details) {
    slot.details = details;
    for (TNews& item : items_)
        if (sameEvent(item, event))
            item.details = slot.details;
}

void NewsList::append(TNews n) {
    if (std::isnan(n.datetime) || (!items_.empty() && !(items_.back().datetime <= n.datetime)))
        sorted_ = false;
    Slot* slot = indexAdd(n);
    items_.push_back(std::move(n));
    // Copies of one event show the same details: the latest ones.
    if (slot != nullptr && slot->count > 1 && slot->details != items_.back().details)
        setDetails(*slot, items_.back(), TNewsDetails(items_.back().details));
}

bool NewsList::contains(const TNews& n) const {
    if (std::isnan(n.datetime))
        return false;
    return index_.find(n) != index_.end();
}

bool NewsList::addnews(const TNews& n, std::size_t cap) {
    if (!std::isnan(n.datetime)) {
        const auto it = index_.find(n);
        if (it != index_.end()) {
            // A later fetch of the same event brings its current details.
            if (it->second.details != n.details)
                setDetails(it->second, n, TNewsDetails(n.details));
            return false;
        }
    }
    append(n);
    if (items_.size() > cap) {
        indexRemove(items_.front());
        items_.pop_front();
        // Dropping the first entry keeps a sorted list sorted; a single survivor is sorted.
        if (items_.size() <= 1 && (items_.empty() || !std::isnan(items_.front().datetime)))
            sorted_ = true;
    }
    return true;
}

void NewsList::applyDetails(const DetailsByEvent& byEvent) {
    if (byEvent.empty())
        return;
    for (TNews& item : items_) {
        const auto found = byEvent.find(item);
        if (found == byEvent.end())
            continue;
        item.details = found->second;
        if (const auto slot = index_.find(item); slot != index_.end())
            slot->second.details = found->second;
    }
}

void NewsList::sortnews(std::ptrdiff_t lo, std::ptrdiff_t hi) {
    const auto count = static_cast<std::ptrdiff_t>(items_.size());
    if (count == 0 || lo < 0 || hi >= count || lo >= hi)
        return;

    // The recursion of the quicksort, run on an explicit stack so that a hostile order of a
    // long list read from disk cannot exhaust the call stack. The two sub-ranges can share one
    // entry, so the left one is finished before the right one starts, as the recursion does.
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> pending;
    pending.emplace_back(lo, hi);
    while (!pending.empty()) {
        const auto [l, h] = pending.back();
        pending.pop_back();
        const TDateTime pivot = items_[static_cast<std::size_t>(h - (h - l) / 2)].datetime;
        std::ptrdiff_t i = l;
        std::ptrdiff_t j = h;
        while (j > i) {
            while (items_[static_cast<std::size_t>(i)].datetime < pivot)
                ++i;
            while (items_[static_cast<std::size_t>(j)].datetime > pivot)
                --j;
            if (i <= j) {
                std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        }
        if (i < h)
            pending.emplace_back(i, h);
        if (j > l)
            pending.emplace_back(l, j);
    }

    sorted_ = true;
    for (std::size_t k = 0; k < items_.size(); ++k) {
        if (std::isnan(items_[k].datetime) ||
            (k > 0 && !(items_[k - 1].datetime <= items_[k].datetime))) {
            sorted_ = false;
            break;
        }
    }
}

void NewsList::clear() {
    items_.clear();
    index_.clear();
    sorted_ = true;
}

} // namespace pellory
