// Merging a fetch into a full news list, and the next-event rule over a full list: our indexed
// versions beside the plain algorithms (linear duplicate scan with removal from the front, and a
// pass over every event), in the same run. After the run a summary prints reference/ours.

#include "model/app_state.h"
#include "model/day_filter.h"
#include "model/local_time.h"
#include "model/news.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace pellory;

constexpr std::size_t kCount = 10000;
const Day kMonday = *encodeDate(2024, 3, 4); // the list spans the US switch to summer time

// Ten weeks of events, three at each half hour (the cache keeps many weekly fetches); titles of
// equal length so that comparing them reads every byte.
std::vector<NewsEvent> makeEvents(std::size_t count, std::size_t firstId) {
    static const char* const kCountries[] = {"USD", "EUR", "GBP", "JPY", "CHF", "CAD", "AUD"};
    std::vector<NewsEvent> out;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t id = firstId + k;
        char title[48];
        std::snprintf(title, sizeof title, "Core Retail Sales m/m #%07zu", id);
        const Instant t = sameReadingUtc(LocalTime{kMonday}) +
                          std::chrono::minutes{30 * static_cast<long>(id / 3)};
        out.push_back(NewsEvent{title, kCountries[id % 7], t, static_cast<std::uint8_t>(id % 5)});
    }
    return out;
}

// The merge exactly as first designed.
struct LiteralList {
    std::vector<NewsEvent> items;
    void addEvent(const NewsEvent& n) {
        for (const auto& e : items)
            if (e.title == n.title && e.country == n.country && e.datetime == n.datetime &&
                e.impact == n.impact)
                return;
        items.push_back(n);
        if (items.size() > NewsList::kMaxNews)
            items.erase(items.begin());
    }
};

const std::vector<NewsEvent>& fullList() {
    static const std::vector<NewsEvent> events = makeEvents(kCount, 0);
    return events;
}
const std::vector<NewsEvent>& newBatch() {
    static const std::vector<NewsEvent> events = makeEvents(kCount, kCount);
    return events;
}

NewsList ourFullList() {
    NewsList list;
    for (const auto& n : fullList())
        list.append(n);
    return list;
}

void Merge_AllNew_Ours(benchmark::State& state) {
    const NewsList base = ourFullList();
    for (auto _ : state) {
        state.PauseTiming();
        NewsList list = base;
        state.ResumeTiming();
        for (const auto& n : newBatch())
            list.addEvent(n);
        benchmark::DoNotOptimize(list.size());
        state.PauseTiming();
        list = NewsList(); // freeing is not part of the merge
        state.ResumeTiming();
    }
}

void Merge_AllNew_Reference(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        LiteralList list{fullList()};
        state.ResumeTiming();
        for (const auto& n : newBatch())
            list.addEvent(n);
        benchmark::DoNotOptimize(list.items.size());
        state.PauseTiming();
        list.items = {};
        state.ResumeTiming();
    }
}

void Merge_AllDuplicates_Ours(benchmark::State& state) {
    NewsList list = ourFullList();
    for (auto _ : state) {
        for (const auto& n : fullList())
            list.addEvent(n);
        benchmark::DoNotOptimize(list.size());
    }
}

void Merge_AllDuplicates_Reference(benchmark::State& state) {
    LiteralList list{fullList()};
    for (auto _ : state) {
        for (const auto& n : fullList())
            list.addEvent(n);
        benchmark::DoNotOptimize(list.items.size());
    }
}

AppState ruleState(bool zone) {
    AppState s;
    if (!zone)
        s.gmtOffset = 2;
    for (const auto& n : fullList())
        s.newsList.append(n);
    s.newsList.sortAll();
    return s;
}

// A day in the middle of the list, mid-afternoon.
const Day kToday = kMonday + std::chrono::days{30};
const LocalTime kNow = LocalTime{kToday} + std::chrono::minutes{15 * 60 + 30};

void NextEvent_Ours(benchmark::State& state, bool zone) {
    AppState s = ruleState(zone);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nextEventRule(s, kToday, kNow));
    }
}

// The plain algorithm done sensibly: one filter (the currency list split once) tested at every
// position of the list, then the rule over the day's local times.
void NextEvent_FullPass(benchmark::State& state, bool zone) {
    AppState s = ruleState(zone);
    for (auto _ : state) {
        std::int32_t next = 0;
        const DayFilter filter(s, kToday);
        std::vector<LocalTime> times;
        for (std::size_t i = 0; i < s.newsList.size(); ++i)
            if (filter.visible(i))
                times.push_back(filter.localTime(i));
        for (std::size_t i = 0; i + 1 < times.size(); ++i)
            if (times[i] < kNow && !(times[i + 1] < kNow))
                next = static_cast<std::int32_t>(i + 1);
        if (!times.empty() && !(times[0] < kNow))
            next = 0;
        benchmark::DoNotOptimize(next);
    }
}

BENCHMARK(Merge_AllNew_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Merge_AllNew_Reference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Merge_AllDuplicates_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Merge_AllDuplicates_Reference)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(NextEvent_Ours, Zone, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(NextEvent_FullPass, Zone, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(NextEvent_Ours, Fixed, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(NextEvent_FullPass, Fixed, false)->Unit(benchmark::kMicrosecond);

// Console output as usual, plus the seconds per iteration of each benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    struct Times {
        double real = 0;
        double cpu = 0;
    };
    std::map<std::string, Times> perIteration;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const auto n = static_cast<double>(run.iterations);
                perIteration[run.benchmark_name()] = {run.real_accumulated_time / n,
                                                      run.cpu_accumulated_time / n};
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printRatio(const SummaryReporter& r, const char* label, const std::string& reference,
                const std::string& ours) {
    const auto ref = r.perIteration.find(reference);
    const auto our = r.perIteration.find(ours);
    if (ref == r.perIteration.end() || our == r.perIteration.end() || our->second.real <= 0 ||
        our->second.cpu <= 0)
        return;
    std::printf("%-30s reference %9.3f ms  ours %7.3f ms  reference/ours: %6.1fx real, %6.1fx "
                "cpu\n",
                label, ref->second.real * 1e3, our->second.real * 1e3,
                ref->second.real / our->second.real, ref->second.cpu / our->second.cpu);
}

} // namespace

int main(int argc, char** argv) {
    // A zone with daylight saving, so the zone path does real work.
    setenv("TZ", "America/New_York", 1);
    tzset();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colours only on a terminal, so a piped or logged run stays plain text.
    SummaryReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                    : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nSummary (10,000 events into a full list of 10,000; rule over 10,000):\n");
    printRatio(reporter, "merge, all new", "Merge_AllNew_Reference/iterations:3",
               "Merge_AllNew_Ours");
    printRatio(reporter, "merge, all duplicates", "Merge_AllDuplicates_Reference/iterations:5",
               "Merge_AllDuplicates_Ours");
    printRatio(reporter, "next-event rule, zone rules", "NextEvent_FullPass/Zone",
               "NextEvent_Ours/Zone");
    printRatio(reporter, "next-event rule, fixed offset", "NextEvent_FullPass/Fixed",
               "NextEvent_Ours/Fixed");
    return 0;
}
