/*
 * Tests readFeed, which turns an XML document of weekly events into a FeedBatch of NewsEvent
 * values and a count of skipped entries. It also tests downloadEvents, which fetches a document
 * through a transport, reads it the same way, merges the events into an AppState's newsList and
 * sets lastUpdate from a clock. Every reading uses English formats and a fixed 'now'. The tests
 * cover which elements count as events, how element text is cleaned and capped, and how encodings
 * end up as UTF-8. They also check that broken, hostile or too-small documents fail without
 * touching the state or fetching anything.
 */
#include "feed/download.h"
#include "feed/feed_reader.h"

#include "fake_transports.h"
#include "feed_test_support.h"
#include "http_test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace pellory {
namespace {

using test::at;
using test::BodyTransport;
using test::fixture;
using test::titles;
using test::utcAt;
using ::testing::ElementsAre;

// Fixes the day for every read, so relative dates and the expected lastUpdate are stable.
const LocalTime kNow = at(2016, 1, 10, 9, 0);

// On failure the parse error goes into the test failure, and an empty batch is returned so the
// rest of the test still runs.
FeedBatch read(const std::string& document) {
    std::string error;
    auto batch = readFeed(document, test::englishFormats(), kNow, &error);
    EXPECT_TRUE(batch.has_value()) << error;
    return batch.value_or(FeedBatch{});
}

// Built afresh on each call, so a test can compare a state that went through a failed download
// with an untouched copy.
AppState stateWithOneCachedEvent() {
    AppState state;
    state.newsList.append(NewsEvent{"Cached", "USD", utcAt(2016, 1, 4, 13, 30), impactHigh});
    state.lastUpdate = at(2016, 1, 9, 8, 0);
    return state;
}

TEST(FeedReader, SixEventsAreMergedAndFiveAreNot) {
    const auto six = read(fixture("six_events.xml"));
    ASSERT_EQ(six.events.size(), 6u);
    EXPECT_EQ(six.skipped, 1); // "All Day"
    EXPECT_EQ(
        six.events[0],
        (NewsEvent{"Bank Holiday", "JPY", utcAt(2016, 1, 11), impactHoliday, {"0.2%", "0.1%"}}));
    EXPECT_EQ(
        six.events[1],
        (NewsEvent{"CPI m/m", "USD", utcAt(2016, 1, 15, 13, 30), impactHigh, {"0.2%", "0.1%"}}));

    // The clock reads the same instant as kNow, which is why lastUpdate must equal kNow after the
    // merge.
    FixedClock clock(sameReadingUtc(kNow));
    AppState state = stateWithOneCachedEvent();
    BodyTransport sixFeed(fixture("six_events.xml"));
    EXPECT_TRUE(downloadEvents(state, sixFeed, test::englishFormats(), clock));
    // Six fetched events plus the one cached give seven.
    EXPECT_EQ(state.newsList.size(), 7u);
    EXPECT_EQ(state.lastUpdate, kNow);
    // The merged list is ordered by datetime, with ties allowed.
    for (std::size_t i = 1; i < state.newsList.size(); ++i)
        EXPECT_LE(state.newsList[i - 1].datetime, state.newsList[i].datetime);

    AppState untouched = stateWithOneCachedEvent();
    BodyTransport fiveFeed(fixture("five_events.xml"));
    std::string error;
    // Five usable events are too few: downloadEvents returns false, the error names the count, and
    // both the list and lastUpdate stay as they were.
    EXPECT_FALSE(downloadEvents(untouched, fiveFeed, test::englishFormats(), clock, &error));
    EXPECT_EQ(test::snapshot(untouched.newsList),
              test::snapshot(stateWithOneCachedEvent().newsList));
    EXPECT_EQ(untouched.lastUpdate, stateWithOneCachedEvent().lastUpdate);
    EXPECT_NE(error.find("5 usable events"), std::string::npos) << error;
}

TEST(FeedReader, SameFeedTwiceAddsNothingButSetsLastUpdate) {
    FixedClock clock(sameReadingUtc(kNow));
    AppState state;
    BodyTransport feed(fixture("six_events.xml"));
    ASSERT_TRUE(downloadEvents(state, feed, test::englishFormats(), clock));
    const auto first = test::snapshot(state.newsList);
    // Moving the clock shows that a repeated download still succeeds and sets lastUpdate to the
    // new time, even though no event is added.
    clock.advanceSeconds(901);
    ASSERT_TRUE(downloadEvents(state, feed, test::englishFormats(), clock));
    // The same entries; two at the same time may trade places, as the sort is not stable.
    EXPECT_THAT(test::snapshot(state.newsList), ::testing::UnorderedElementsAreArray(first));
    EXPECT_EQ(state.lastUpdate, clock.now());
}

TEST(FeedReader, WalkStartsAtFirstEventAndReadsEverySibling) {
    const auto batch = read(fixture("walk.xml"));
    // "Before" stands before the first event; "item" is read as an event; the comment, the
    // processing instruction, the stray text and the event without a title are skipped.
    EXPECT_THAT(titles(batch.events), ElementsAre("First", "Another name", "Second", "Last"));
    // Only the event without a title counts as skipped; comments, processing instructions and
    // stray text are not counted.
    EXPECT_EQ(batch.skipped, 1);
}

TEST(FeedReader, ElementTextRules) {
    const auto batch = read(fixture("text.xml"));
    EXPECT_THAT(titles(batch.events),
                ElementsAre("<CDATA> & title", "Fish & Chips <3 \xC3\xA9t\xC3\xA9",
                            "Rate   Decision", "Lower-case impact", "Bank Holiday", "Speech",
                            "Prefixed", "Undeclared prefix", "First title", "Tabbed"));
    ASSERT_EQ(batch.events.size(), 10u);
    EXPECT_EQ(batch.events[3].impact, impactOther); // "low"
    EXPECT_EQ(batch.events[4].impact, impactHoliday);
    EXPECT_EQ(batch.events[4].datetime, utcAt(2016, 1, 11));
    EXPECT_EQ(batch.events[5].impact, impactOther); // "Non-Economic"
    EXPECT_EQ(batch.events[5].country, "ALL");
    EXPECT_EQ(batch.events[6],
              (NewsEvent{"Prefixed", "AUD", utcAt(2016, 1, 12, 3, 30), impactMedium}));
    // A title of a bar alone, a declared entity, a comment, CDATA after text, a child element,
    // blanks only, an empty impact, a missing country, a date that does not exist, a comment as
    // the time.
    EXPECT_EQ(batch.skipped, 10);
}

// What a "News" line gives back: a title or country the file would change on the way comes out
// of the reader changed already, so that a reloaded event equals the same event fetched again.
TEST(FeedReader, EventsLeaveInTheFormTheSettingsFileGivesBack) {
    struct Case {
        const char* title; // element text as written in the document
        const char* country;
        const char* time;
        const char* wantTitle; // nullptr: the event is skipped
        const char* wantCountry;
        Instant wantTime;
    };
    // Each row gives a title and country as written and what must come out. A line break, carriage
    // return, tab or DEL becomes a blank, so CR LF gives two. Bars also become blanks; leading
    // blanks are trimmed but a trailing one stays, and a title of bars alone is skipped. Seconds
    // round to whole ones, half to even, so .499 drops and .500 on an even second stays.
    const Case cases[] = {
        {"Line&#10;break&#13;&#10;twice", "USD", "1:00pm", "Line break  twice", "USD",
         utcAt(2016, 1, 11, 13)},
        {"|Leading bar", "EUR", "1:00pm", "Leading bar", "EUR", utcAt(2016, 1, 11, 13)},
        {"| &#9;|Bars and blanks", "EUR", "1:00pm", "Bars and blanks", "EUR",
         utcAt(2016, 1, 11, 13)},
        {"Trailing bar|", "E|UR", "1:00pm", "Trailing bar ", "E UR", utcAt(2016, 1, 11, 13)},
        {"Tab&#9;inside", "G&#9;BP", "1:00pm", "Tab inside", "G BP", utcAt(2016, 1, 11, 13)},
        {"Del&#127;ete", "JPY", "1:00pm", "Del ete", "JPY", utcAt(2016, 1, 11, 13)},
        // C1 characters are text: the windows-1252 reading makes them.
        {"Next&#133;line", "CHF", "1:00pm", "Next\xC2\x85line", "CHF", utcAt(2016, 1, 11, 13)},
        {"| | |", "USD", "1:00pm", nullptr, nullptr, {}},
        {"|", "USD", "1:00pm", nullptr, nullptr, {}},
        // Seventeen bars are blanks up to the currency's limit, and a cut trims them all.
        {"Bars first", "|||||||||||||||||NZD", "1:00pm", nullptr, nullptr, {}},
        // A line holds whole seconds.
        {"Fraction", "USD", "13:00:01.499", "Fraction", "USD", utcAt(2016, 1, 11, 13, 0, 1)},
        {"Half even", "USD", "13:00:02.500", "Half even", "USD", utcAt(2016, 1, 11, 13, 0, 2)},
        {"Seconds", "USD", "1:00:59pm", "Seconds", "USD", utcAt(2016, 1, 11, 13, 0, 59)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::string doc = "<weeklyevents>";
        for (int k = 0; k < 6; ++k) // six, so that a merge would take them
            doc += std::string("<event><title>") + c.title + "</title><country>" + c.country +
                   "</country><date>01-11-2016</date><time>" + c.time +
                   "</time><impact>High</impact></event>";
        doc += "</weeklyevents>";
        const auto batch = read(doc);
        // A skipped row must skip all six copies.
        if (c.wantTitle == nullptr) {
            EXPECT_TRUE(batch.events.empty());
            EXPECT_EQ(batch.skipped, 6);
            continue;
        }
        ASSERT_EQ(batch.events.size(), 6u);
        // All six copies are alike, so the first stands for them.
        EXPECT_EQ(batch.events[0], (NewsEvent{c.wantTitle, c.wantCountry, c.wantTime, impactHigh}));
    }
}

TEST(FeedReader, ForecastAndPreviousFollowTheFieldRulesAndNeverSkipAnEvent) {
    const auto batch = read(fixture("details.xml"));
    const struct {
        const char* title;
        EventDetails details;
    } expected[] = {
        {"Both", {"0.3%", "0.2%"}},
        {"None", {}},
        {"Empty", {}},
        {"Forecast only", {"1.5B", ""}},
        {"Unreadable", {}},            // a child element; text split by a comment
        {"Messy", {"1.2 3 4", "0.5"}}, // bars and control characters become blanks, trimmed
        {"Escaped",
         {"<0.1%", "\xE2\x88\x92"
                   "2.0%"}},
        {"Twice", {"first", "p"}}, // the first element of a name
        {"Prefixed", {"4.35%", "4.10%"}},
    };
    ASSERT_EQ(batch.events.size(), std::size(expected));
    for (std::size_t i = 0; i < batch.events.size(); ++i) {
        EXPECT_EQ(batch.events[i].title, expected[i].title);
        EXPECT_EQ(batch.events[i].details, expected[i].details) << expected[i].title;
    }
    EXPECT_EQ(batch.skipped, 1); // an empty title, details or not

    // Capped like a title, and never inside a character.
    const std::string longForecast = std::string(1023, 'x') + "\xC3\xA9";
    std::string longPrevious;
    while (longPrevious.size() < 3000)
        longPrevious += "ab";
    const auto capped =
        read("<w><event><title>T</title><country>USD</country><date>01-11-2016</date>"
             "<time>1pm</time><impact>Low</impact><forecast>" +
             longForecast + "</forecast><previous>" + longPrevious + "</previous></event></w>");
    ASSERT_EQ(capped.events.size(), 1u);
    EXPECT_EQ(capped.events[0].details.forecast, std::string(1023, 'x'));
    EXPECT_EQ(capped.events[0].details.previous, longPrevious.substr(0, 1024));
}

TEST(FeedReader, Windows1252DocumentComesOutAsUtf8) {
    // The expected titles are the document's windows-1252 text re-encoded as UTF-8.
    const auto batch = read(fixture("cp1252.xml"));
    EXPECT_THAT(titles(batch.events), ElementsAre("\xE2\x82\xAC-Zone CPI \xE2\x80\x9C"
                                                  "flash\xE2\x80\x9D",
                                                  "Z\xC3\xBCrich S\xC3\xA9minaire",
                                                  "Caf\xC3\xA9 \xE2\x80\x93 \xC2\xA3 \xC2\xBD"));
}

// One complete event with a fixed date, time and High impact, so only title and country vary.
std::string eventXml(const std::string& title, const std::string& country) {
    return "<event><title>" + title + "</title><country>" + country +
           "</country><date>01-11-2016</date><time>10:00am</time><impact>High</impact></event>";
}

// Runs `read` with standard error sent to a file; returns what was written there.
template <typename F> std::string stderrOf(F read) {
    // Flushes first so output buffered before the redirect is not written into the file.
    std::fflush(stderr);
    const std::string path = std::string(PELLORY_BINARY_DIR) + "/feed_reader_stderr.txt";
    // Keeps a copy of the real standard error so it can be restored after read runs.
    const int saved = ::dup(2);
    std::FILE* sink = std::fopen(path.c_str(), "w+");
    ::dup2(::fileno(sink), 2);
    read();
    // Flushes again before restoring, so everything read printed lands in the file.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(sink);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return text;
}

// Bytes that windows-1252 leaves undefined must come out in UTF-8 as the code point of the same
// value, with no warning printed to standard error.
TEST(FeedReader, UndefinedWindows1252BytesKeepTheirValueAndNothingIsPrinted) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<weeklyevents>" +
        eventXml("CPI \x81 y/y", "EUR") + eventXml("\x8D\x8F\x90\x9D \x80", "EUR") +
        "</weeklyevents>";
    std::optional<FeedBatch> batch;
    std::string error;
    EXPECT_EQ(stderrOf([&] { batch = readFeed(document, test::englishFormats(), kNow, &error); }),
              "");
    ASSERT_TRUE(batch) << error;
    EXPECT_THAT(titles(batch->events),
                ElementsAre("CPI \xC2\x81 y/y", "\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D \xE2\x82\xAC"));

    // The other name of the code page, in another case, reads the same.
    std::string cp = document;
    // 'windows-1252' is twelve characters long, the length replaced.
    cp.replace(cp.find("windows-1252"), 12, "CP1252");
    EXPECT_THAT(titles(read(cp).events),
                ElementsAre("CPI \xC2\x81 y/y", "\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D \xE2\x82\xAC"));

    // Bytes another converter refuses fail the document, quietly.
    for (const std::string declared : {"EUC-JP", "UTF-8", "ISO-2022-JP"}) {
        const std::string bad = "<?xml version=\"1.0\" encoding=\"" + declared +
                                "\"?>\n<weeklyevents>" + eventXml("\xFF\xFE\x80\x1B$", "EUR") +
                                "</weeklyevents>";
        std::string why;
        EXPECT_EQ(stderrOf([&] { readFeed(bad, test::englishFormats(), kNow, &why); }), "")
            << declared;
    }
}

TEST(FeedReader, LongTitlesAndCurrenciesAreCutOnACharacterBoundary) {
    const std::string euro = "\xE2\x82\xAC";
    std::string euros;
    while (euros.size() < 2000)
        euros += euro;
    const std::string ordinary = "Non-Farm Employment Change (" + std::string(900, 'x') + ")";
    struct Case {
        std::string title, country;
        std::string wantTitle, wantCountry;
    };
    // The third row cuts a title of almost two million bytes to 1,024 and a country of 40 to 16.
    // In the fourth, 1,024 = 341 × 3 + 1, so a cut at the limit would split a euro sign and 1,023
    // bytes are kept. There the country's two-byte first character plus 14 letters fill exactly 16
    // bytes, so the fifteenth letter and the D go.
    const Case cases[] = {
        {ordinary, "USD", ordinary, "USD"},
        {std::string(1024, 't'), std::string(16, 'C'), std::string(1024, 't'),
         std::string(16, 'C')},
        {std::string(1900000, 't'), std::string(40, 'C'), std::string(1024, 't'),
         std::string(16, 'C')},
        // 1,024 is not a multiple of three: the character across the limit goes whole.
        {euros, "\xC3\xA9" + std::string(15, 'C') + "D", euros.substr(0, 1023),
         "\xC3\xA9" + std::string(14, 'C')},
        // A cut just after a blank leaves no blank at the end.
        {std::string(1023, 't') + "  tail", "EUR", std::string(1023, 't'), "EUR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.substr(0, 40));
        const auto batch =
            read("<weeklyevents>" + eventXml(c.title, c.country) + "</weeklyevents>");
        ASSERT_EQ(batch.events.size(), 1u);
        const NewsEvent& e = batch.events[0];
        EXPECT_EQ(e.title.size(), c.wantTitle.size());
        // Compared with == so that a failure does not print huge strings; the message shows only
        // the last eight bytes.
        EXPECT_TRUE(e.title == c.wantTitle) << "ends in " << e.title.substr(e.title.size() - 8);
        EXPECT_EQ(e.country, c.wantCountry);
    }
}

TEST(FeedReader, ADocumentBrokenAfterTheEventsFailsWhole) {
    std::string events;
    for (int i = 0; i < 6; ++i)
        events += eventXml("Event " + std::to_string(i), "USD");
    // The fault lies well beyond what the parser reads ahead of the root's end.
    const std::string after = "<!--" + std::string(8192, 'c') + "-->";
    // A second root element, a document cut off inside an event, and text after the root must each
    // fail the whole read, with an error mentioning well-formedness.
    for (const std::string& document :
         {"<weeklyevents>" + events + "</weeklyevents>" + after + "<trailing/>",
          "<weeklyevents>" + events + "<event><title>cut off",
          "<weeklyevents>" + events + "</weeklyevents>" + after + "<?pi?>x"}) {
        std::string error;
        EXPECT_FALSE(readFeed(document, test::englishFormats(), kNow, &error))
            << document.substr(document.size() - 40);
        EXPECT_NE(error.find("well-formed"), std::string::npos) << error;
    }
    // A comment alone after the root is allowed, and an empty root gives a successful read with no
    // events.
    EXPECT_EQ(read("<weeklyevents>" + events + "</weeklyevents>" + after).events.size(), 6u);
    EXPECT_EQ(read("<weeklyevents/>").events.size(), 0u);
}

TEST(FeedReader, UnreadableDocumentsFailAndLeaveTheStateAlone) {
    struct Case {
        std::string name;
        std::string document;
    };
    // Covers a malformed fixture, an empty string, plain text and a document of recursive
    // entities.
    const Case cases[] = {
        {"not well-formed", fixture("malformed.xml")},
        {"empty", ""},
        {"not XML", "ffcal_week_this"},
        {"recursive entities", fixture("hostile_recursive.xml")},
    };
    FixedClock clock(sameReadingUtc(kNow));
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(readFeed(c.document, test::englishFormats(), kNow, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;

        AppState state = stateWithOneCachedEvent();
        // The same document served by the transport must leave the cached event and lastUpdate
        // unchanged.
        BodyTransport transport(c.document);
        EXPECT_FALSE(downloadEvents(state, transport, test::englishFormats(), clock)) << c.name;
        EXPECT_EQ(state.newsList.size(), 1u) << c.name;
        EXPECT_EQ(state.lastUpdate, stateWithOneCachedEvent().lastUpdate) << c.name;
    }
}

TEST(FeedReader, NoEventChildGivesAnEmptyBatch) {
    // A root without event children is a success with nothing read and nothing skipped.
    const auto batch = read("<weeklyevents><notice>nothing this week</notice></weeklyevents>");
    EXPECT_TRUE(batch.events.empty());
    EXPECT_EQ(batch.skipped, 0);
}

TEST(FeedReader, ExternalEntitiesAndDtdsAreNeverFetchedNorExpanded) {
    // The server answers each path a document might point at, so any fetch would show up in its
    // request count.
    test::TestHttpServer server;
    for (const char* path : {"/external.dtd", "/parameter.dtd", "/entity.txt"})
        server.route(path, {200, {}, "<!ENTITY leak \"LEAKED\">", true, 0, 0});
    const std::string secretPath = std::string(PELLORY_BINARY_DIR) + "/feed_secret.txt";
    std::ofstream(secretPath) << "SECRET";

    std::string document = fixture("hostile_external.xml");
    // Every @PORT@ mark is replaced with the server's port, and the first @FILE@ mark with the
    // path of the local file written just above.
    for (std::size_t p; (p = document.find("@PORT@")) != std::string::npos;)
        document.replace(p, 6, std::to_string(server.port()));
    document.replace(document.find("@FILE@"), 6, secretPath);

    const auto batch = read(document);
    EXPECT_THAT(titles(batch.events), ElementsAre("One", "Two", "Three", "Four", "Five", "Six"));
    // Two entries are skipped while six events are read, and the server must have seen no request.
    EXPECT_EQ(batch.skipped, 2);
    EXPECT_EQ(server.requestCount(), 0u);
    std::remove(secretPath.c_str());
}

} // namespace
} // namespace pellory
