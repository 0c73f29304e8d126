// The feed after the download: parse and read a generated document, then merge it into a full
// cache. Prints the time per event and the time of a realistic week (about 150 events).
#include "feed/feed_reader.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace pellory;

namespace {

const char* const kCountries[] = {"USD", "EUR", "GBP", "JPY", "CHF", "CAD", "AUD", "NZD", "CNY"};
const char* const kImpacts[] = {"High", "Medium", "Low", "Holiday", "Non-Economic"};

// A document shaped like the weekly feed: `count` distinct events, seven children each.
std::string generateFeed(int count, int seed = 0) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<weeklyevents>\n";
    for (int i = 0; i < count; ++i) {
        const int day = 1 + (i / 40) % 28;
        const int month = 1 + (i / (40 * 28)) % 12;
        const int hour = 1 + i % 12;
        const int minute = (i * 7) % 60;
        doc += "<event>\n<title>Indicator " + std::to_string(seed) + "-" + std::to_string(i) +
               " m/m</title>\n<country>" + kCountries[i % 9] + "</country>\n<date><![CDATA[" +
               (month < 10 ? "0" : "") + std::to_string(month) + "-" + (day < 10 ? "0" : "") +
               std::to_string(day) + "-2016]]></date>\n<time><![CDATA[" + std::to_string(hour) +
               ":" + (minute < 10 ? "0" : "") + std::to_string(minute) + (i % 2 ? "pm" : "am") +
               "]]></time>\n<impact><![CDATA[" + kImpacts[i % 5] +
               "]]></impact>\n<forecast><![CDATA[0.2%]]></forecast>\n"
               "<previous><![CDATA[0.1%]]></previous>\n</event>\n";
    }
    doc += "</weeklyevents>\n";
    return doc;
}

const LocalTime kNow = *encodeDateTime({2016, 1, 10, 9, 36});

// A cache at its cap, filled from other events than the ones merged.
AppState fullCache() {
    AppState state;
    std::string error;
    const auto batch = readFeed(generateFeed(static_cast<int>(NewsList::kMaxNews), 1),
                                LocaleFormats{}, kNow, &error);
    for (const NewsEvent& n : batch->events)
        state.newsList.append(n);
    state.newsList.sortAll();
    return state;
}

void setPerEvent(benchmark::State& state, int events) {
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(events),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_ReadFeed(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    const std::string doc = generateFeed(events);
    const LocaleFormats formats;
    for (auto _ : state) {
        std::string error;
        auto batch = readFeed(doc, formats, kNow, &error);
        benchmark::DoNotOptimize(batch);
    }
    setPerEvent(state, events);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadFeed)->Arg(150)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MergeIntoFullCache(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    std::string error;
    const FeedBatch batch = *readFeed(generateFeed(events), LocaleFormats{}, kNow, &error);
    const AppState full = fullCache();
    for (auto _ : state) {
        state.PauseTiming();
        AppState target = full;
        state.ResumeTiming();
        benchmark::DoNotOptimize(mergeBatch(target, batch, kNow));
        state.PauseTiming();
        target = AppState(); // the release of the copy is not part of the merge
        state.ResumeTiming();
    }
    setPerEvent(state, events);
}
BENCHMARK(BM_MergeIntoFullCache)->Arg(150)->Arg(10000)->Unit(benchmark::kMillisecond);

// Everything a fetch does on both threads once the body is in memory: parse, read, merge.
void BM_FetchAfterDownload(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    const std::string doc = generateFeed(events);
    const LocaleFormats formats;
    const AppState full = fullCache();
    for (auto _ : state) {
        state.PauseTiming();
        AppState target = full;
        state.ResumeTiming();
        std::string error;
        const auto batch = readFeed(doc, formats, kNow, &error);
        benchmark::DoNotOptimize(mergeBatch(target, *batch, kNow));
        state.PauseTiming();
        target = AppState();
        state.ResumeTiming();
    }
    setPerEvent(state, events);
}
BENCHMARK(BM_FetchAfterDownload)->Arg(150)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
