#include "model/news.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pellory {
namespace {

// An event `minute` minutes after the epoch.
NewsEvent ev(std::string title, std::int64_t minute, std::uint8_t impact = impactHigh,
             std::string country = "USD") {
    return NewsEvent{std::move(title), std::move(country), Instant{std::chrono::minutes{minute}},
                     impact};
}

std::string titles(const NewsList& list) {
    std::string out;
    for (const auto& n : list)
        out += n.title;
    return out;
}

TEST(NewsList, DuplicateCheckComparesAllFourFieldsExactly) {
    NewsList list;
    EXPECT_TRUE(list.addEvent(ev("a", 90)));
    EXPECT_TRUE(list.addEvent(ev("b", 120)));
    EXPECT_TRUE(list.addEvent(ev("c", 180)));

    // Equal in all four fields: nothing changes, the entry is not moved.
    EXPECT_FALSE(list.addEvent(ev("a", 90)));
    EXPECT_EQ(titles(list), "abc");

    // A difference in any one field is a new event.
    EXPECT_TRUE(list.addEvent(ev("a", 90, impactLow)));
    EXPECT_TRUE(list.addEvent(ev("a", 105)));                   // rescheduled the same day
    EXPECT_TRUE(list.addEvent(ev("A", 90)));                    // titles are case-sensitive
    EXPECT_TRUE(list.addEvent(ev("a", 90, impactHigh, "usd"))); // and so are countries
    EXPECT_EQ(list.size(), 7u);
    EXPECT_EQ(titles(list), "abcaaAa");
}

TEST(NewsList, TimesCompareAsInstants) {
    NewsList list;
    EXPECT_TRUE(list.addEvent(ev("z", 1)));
    // The same instant however it was made: the file's seconds, the feed's minutes.
    EXPECT_FALSE(list.addEvent(NewsEvent{"z", "USD", fromUnixSeconds(60), impactHigh}));
    EXPECT_TRUE(list.addEvent(NewsEvent{"z", "USD", fromUnixMs(60001), impactHigh}));
    EXPECT_EQ(list.size(), 2u);
}

TEST(NewsList, TheCapDropsTheFirstEntryAndTheIndexForgetsIt) {
    NewsList list;
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(list.addEvent(ev(std::string(1, 'e').append(std::to_string(i)), 45000 + i)));
    ASSERT_EQ(list.size(), 10000u);

    EXPECT_TRUE(list.addEvent(ev("new", 56000)));
    EXPECT_EQ(list.size(), 10000u);
    EXPECT_EQ(list[0].title, "e1");
    EXPECT_EQ(list[9999].title, "new");

    // The dropped event is no longer there, so it is new again (and drops e1).
    EXPECT_FALSE(list.contains(ev("e0", 45000)));
    EXPECT_TRUE(list.addEvent(ev("e0", 45000)));
    EXPECT_EQ(list[0].title, "e2");
    EXPECT_FALSE(list.addEvent(ev("e5000", 50000)));
    EXPECT_FALSE(list.addEvent(ev("new", 56000)));
}

TEST(NewsList, ALongerListFromDiskKeepsItsLengthAndItsDuplicates) {
    NewsList list;
    const NewsEvent x = ev("x", 1);
    list.append(x); // the settings file may hold the same line twice
    list.append(x);
    list.append(ev("y", 2));
    list.append(ev("z", 3));

    EXPECT_TRUE(list.addEvent(ev("w", 4), 3)); // 5 > 3: one entry goes, not two
    EXPECT_EQ(titles(list), "xyzw");
    EXPECT_TRUE(list.contains(x)); // the second copy is still there
    EXPECT_FALSE(list.addEvent(x, 3));
    EXPECT_TRUE(list.addEvent(ev("v", 5), 3));
    EXPECT_EQ(titles(list), "yzwv");
    EXPECT_FALSE(list.contains(x));

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.contains(ev("y", 2)));
    EXPECT_TRUE(list.addEvent(ev("y", 2)));
}

// The merge exactly as first designed: a scan of the whole list and a removal from the front.
struct LiteralList {
    std::vector<NewsEvent> items;
    bool addEvent(const NewsEvent& n, std::size_t cap) {
        for (const auto& e : items)
            if (e.title == n.title && e.country == n.country && e.datetime == n.datetime &&
                e.impact == n.impact) {
                adoptDetails(n);
                return false;
            }
        items.push_back(n);
        if (items.size() > cap)
            items.erase(items.begin());
        return true;
    }
    // Every copy of the event takes the details it came with last.
    void adoptDetails(const NewsEvent& n) {
        for (auto& e : items)
            if (e.title == n.title && e.country == n.country && e.datetime == n.datetime &&
                e.impact == n.impact)
                e.details = n.details;
    }
    // Insertion sort: plainly stable.
    void sortByTime(std::ptrdiff_t lo, std::ptrdiff_t hi) {
        const auto later = [](Instant a, Instant b) { return a > b; };
        for (std::ptrdiff_t k = lo + 1; k <= hi; ++k)
            for (auto j = static_cast<std::size_t>(k);
                 j > static_cast<std::size_t>(lo) &&
                 later(items[j - 1].datetime, items[j].datetime);
                 --j)
                std::swap(items[j - 1], items[j]);
    }
};

TEST(NewsList, MatchesTheLiteralScanThroughAddsCapsSortsAndClears) {
    std::mt19937 rng(12345);
    NewsList list;
    LiteralList ref;
    const std::size_t cap = 40;
    for (int step = 0; step < 20000; ++step) {
        const int op = static_cast<int>(rng() % 100);
        // A small pool of values so that duplicates and equal times are common.
        NewsEvent n =
            ev(std::string(1, static_cast<char>('a' + rng() % 4)), static_cast<int>(rng() % 7) - 3,
               static_cast<std::uint8_t>(rng() % 2), rng() % 2 ? "USD" : "EUR");
        // Details change now and then; they never make an event new.
        static const char* const kValues[] = {"", "0.1%", "0.2%"};
        n.details = {kValues[rng() % 3], kValues[rng() % 3]};
        if (op < 80) {
            ASSERT_EQ(list.addEvent(n, cap), ref.addEvent(n, cap)) << step;
        } else if (op < 90) {
            list.append(n);
            ref.items.push_back(n);
            ref.adoptDetails(n);
        } else if (op < 99) {
            list.sortAll();
            ref.sortByTime(0, static_cast<std::ptrdiff_t>(ref.items.size()) - 1);
        } else {
            list.clear();
            ref.items.clear();
        }
        ASSERT_EQ(list.size(), ref.items.size()) << step;
        for (std::size_t k = 0; k < list.size(); ++k)
            ASSERT_EQ(list[k], ref.items[k]) << step << " at " << k;
    }
}

TEST(NewsList, SortKeepsTheOrderOfEqualTimes) {
    // Strictly increasing times need no moves; equal neighbours must keep their order, a pair
    // out of order is swapped and the earliest time put last comes first.
    enum Variant { kIncreasing, kEqualPair, kSwappedPair, kEarliestAtEnd };
    std::mt19937 rng(7);
    for (int size : {2, 3, 4, 5, 8, 31, 200}) {
        for (Variant variant : {kIncreasing, kEqualPair, kSwappedPair, kEarliestAtEnd}) {
            SCOPED_TRACE(std::to_string(size) + " " + std::to_string(variant));
            std::vector<NewsEvent> events;
            std::int64_t t = 0;
            for (int k = 0; k < size; ++k) {
                t += 1 + static_cast<std::int64_t>(rng() % 3);
                events.push_back(ev("e" + std::to_string(k), t));
            }
            const auto at = static_cast<std::size_t>(rng() % static_cast<unsigned>(size - 1));
            if (variant == kEqualPair)
                events[at + 1].datetime = events[at].datetime;
            else if (variant == kSwappedPair)
                std::swap(events[at].datetime, events[at + 1].datetime);
            else if (variant == kEarliestAtEnd)
                events.back().datetime = Instant{};
            NewsList list;
            LiteralList ref;
            for (const NewsEvent& n : events) {
                list.append(n);
                ref.items.push_back(n);
            }
            list.sortAll();
            ref.sortByTime(0, static_cast<std::ptrdiff_t>(size) - 1);
            ASSERT_EQ(list.size(), ref.items.size());
            for (std::size_t k = 0; k < list.size(); ++k)
                ASSERT_EQ(list[k].title, ref.items[k].title) << k;
            EXPECT_TRUE(list.isSorted());
        }
    }
}

TEST(NewsList, DetailsTravelWithTheEventButAreNoPartOfItsIdentity) {
    NewsList list;
    NewsEvent cpi = ev("CPI", 2880);
    cpi.details = {"0.3%", "0.2%"};
    ASSERT_TRUE(list.addEvent(cpi));
    ASSERT_TRUE(list.addEvent(ev("PMI", 1440)));

    // The same four fields with other details: no new entry, the details are the new ones.
    NewsEvent revised = cpi;
    revised.details = {"0.4%", "0.2%"};
    EXPECT_FALSE(list.addEvent(revised));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].details, revised.details);

    // Another impact is another event, with details of its own.
    NewsEvent medium = ev("CPI", 2880, impactMedium);
    medium.details = {"", "9%"};
    EXPECT_TRUE(list.addEvent(medium));
    EXPECT_EQ(list[0].details, revised.details);

    list.sortAll();
    EXPECT_EQ(titles(list), "PMICPICPI");
    for (const NewsEvent& n : list)
        EXPECT_EQ(n.details, n.title == "PMI"           ? EventDetails{}
                             : n.impact == impactMedium ? medium.details
                                                        : revised.details);

    // Details assigned by identity reach every entry of that event and no other.
    DetailsByEvent byEvent;
    byEvent[ev("CPI", 2880)] = {"1", "2"};
    byEvent[ev("GDP", 2880)] = {"3", "4"};
    list.applyDetails(byEvent);
    const EventDetails assigned{"1", "2"};
    for (const NewsEvent& n : list)
        EXPECT_EQ(n.details, n.title == "PMI"           ? EventDetails{}
                             : n.impact == impactMedium ? medium.details
                                                        : assigned);
    // The duplicate check knows the assigned details: a fetch that brings the earlier ones again
    // is a change and reaches the entry.
    EXPECT_FALSE(list.addEvent(revised));
    for (const NewsEvent& n : list) {
        if (n.title == "CPI" && n.impact == impactHigh) {
            EXPECT_EQ(n.details, revised.details);
        }
    }

    // As a load builds it: lines first, details after. A copy appended later, without details,
    // leaves every copy without them.
    NewsList loaded;
    loaded.append(ev("CPI", 2880));
    loaded.append(ev("PMI", 1440));
    loaded.applyDetails(byEvent);
    ASSERT_EQ(loaded[0].details, assigned);
    loaded.append(ev("CPI", 2880));
    EXPECT_EQ(loaded[0].details, EventDetails{});
    EXPECT_EQ(loaded[2].details, EventDetails{});
}

TEST(NewsList, SortIsStable) {
    struct Case {
        std::vector<std::pair<char, std::int64_t>> input;
        std::string order;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{{'a', 1}}, "a"},
        {{{'a', 1}, {'b', 1}}, "ab"},
        {{{'a', 1}, {'b', 1}, {'c', 1}, {'d', 1}, {'e', 1}}, "abcde"},
        {{{'a', 2}, {'b', 1}, {'c', 2}, {'d', 1}, {'e', 2}}, "bdace"},
        {{{'a', 3}, {'b', 1}, {'c', 2}}, "bca"},
        {{{'a', 2}, {'b', 2}, {'c', 1}, {'d', 2}, {'e', 1}}, "ceabd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        NewsList list;
        for (const auto& [title, t] : c.input)
            list.append(ev(std::string(1, title), t));
        list.sortAll();
        EXPECT_EQ(titles(list), c.order);
    }
}

TEST(NewsList, KnowsWhenItIsSorted) {
    NewsList list;
    EXPECT_TRUE(list.isSorted());
    list.append(ev("a", 2));
    list.append(ev("b", 2));
    EXPECT_TRUE(list.isSorted());
    list.append(ev("c", 1));
    EXPECT_FALSE(list.isSorted());
    list.sortAll();
    EXPECT_TRUE(list.isSorted());
    list.append(ev("n", 0));
    EXPECT_FALSE(list.isSorted());
    list.clear();
    EXPECT_TRUE(list.isSorted());
}

} // namespace
} // namespace pellory
