#pragma once
// Shared helpers of the feed tests.

#include "feed/transport.h"
#include "model/datetime.h"
#include "model/locale_formats.h"
#include "model/news.h"
#include "test_dates.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pellory {

// Readable failure messages.
inline void PrintTo(const NewsEvent& n, std::ostream* os) {
    *os << "{\"" << n.title << "\", \"" << n.country << "\", " << toUnixMs(n.datetime) << " ms, "
        << static_cast<int>(n.impact) << "}";
}

} // namespace pellory

namespace pellory::test {

inline std::string fixturePath(const std::string& name) {
    return std::string(PELLORY_FIXTURES) + "/feed/" + name;
}

inline std::string fixture(const std::string& name) {
    const FetchResult r = readFeedFile(fixturePath(name));
    EXPECT_TRUE(r.ok) << r.error;
    return r.body;
}

// The formats the feed tests read with: "AM"/"PM" and ".", as in an English locale.
inline LocaleFormats englishFormats() {
    return LocaleFormats{};
}

inline std::vector<std::string> titles(const std::vector<NewsEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        out.push_back(e.title);
    return out;
}

inline std::vector<NewsEvent> snapshot(const NewsList& list) {
    return std::vector<NewsEvent>(list.begin(), list.end());
}

} // namespace pellory::test
