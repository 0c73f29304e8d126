// Peak memory of reading a hostile body of the largest size the transport lets through: 16 MiB
// of empty elements, and for comparison 16 MiB of ordinary events. The figures are the process's
// peak resident size while the reader runs (the body itself included), read from /proc after the
// kernel's high-water mark was reset.
#include "feed/feed_reader.h"
#include "feed/transport.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace pellory;

namespace {

const std::size_t kBody = TransportOptions{}.maxBody;

// VmHWM in MiB; 0 when /proc cannot tell.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// From here on VmHWM counts from the current resident size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string emptyElements() {
    std::string doc = "<weeklyevents><event/>";
    while (doc.size() + 4 + 15 < kBody)
        doc += "<a/>";
    return doc + "</weeklyevents>";
}

std::string ordinaryEvents() {
    const std::string event =
        "<event><title>Non-Farm Employment Change</title><country>USD</country><date>"
        "01-15-2016</date><time>1:30pm</time><impact>High</impact></event>\n";
    std::string doc = "<weeklyevents>\n";
    while (doc.size() + event.size() + 15 < kBody)
        doc += event;
    return doc + "</weeklyevents>";
}

void readAndReportPeak(benchmark::State& state, const std::string& doc) {
    const LocaleFormats formats;
    double peak = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        resetPeak();
        std::string error;
        const auto batch = readFeed(doc, formats, *encodeDateTime({2016, 1, 10, 9, 36}), &error);
        peak = std::max(peak, peakResidentMiB());
        events = batch ? batch->events.size() : 0;
        benchmark::DoNotOptimize(batch);
    }
    state.counters["body_MiB"] = static_cast<double>(doc.size()) / (1 << 20);
    state.counters["peak_rss_MiB"] = peak;
    state.counters["events"] = static_cast<double>(events);
}

void BM_Read16MiBOfEmptyElements(benchmark::State& state) {
    readAndReportPeak(state, emptyElements());
}
BENCHMARK(BM_Read16MiBOfEmptyElements)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Read16MiBOfEvents(benchmark::State& state) {
    readAndReportPeak(state, ordinaryEvents());
}
BENCHMARK(BM_Read16MiBOfEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
