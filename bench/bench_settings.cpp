// loadSettings and saveSettings of a full settings file (10,000 events, 3,650 notes of about 200
// bytes), each beside a yardstick from the same run: Python's configparser reading the same
// file, and the least a durable replace of the same bytes costs. The figures are for
// information: a load or save runs once per start, close or autosave, off the window's thread.

#include "model/app_state.h"
#include "persistence/settings_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace pellory;

const LocaleFormats kFormats = LocaleFormats::usLike();
std::string gDir;

AppState fullState() {
    AppState s;
    applyPathRule(s, gDir);
    s.lastUpdate = LocalTime{*encodeDate(2024, 3, 14)} + std::chrono::hours{12};
    const Day firstDay = *encodeDate(2015, 1, 1);
    for (int i = 0; i < 3650; ++i) {
        std::string text = "Day " + std::to_string(i) + ": EUR/USD long at 1.08\r\n";
        while (text.size() < 190)
            text += "stop 1.07, target 1.10 \xE2\x82\xAC\r\n";
        s.notesList.push_back({firstDay + std::chrono::days{i}, text});
    }
    const char* currencies[] = {"USD", "EUR", "GBP", "JPY", "CHF", "CAD", "AUD", "NZD", "CNY"};
    // Sorted as the program keeps them, and like a real feed, several events share a time.
    for (int i = 0; i < 10000; ++i)
        s.newsList.append({"Economic indicator number " + std::to_string(i % 977),
                           currencies[i % 9], fromUnixSeconds(1420070400 + (i / 3) * 3600LL * 7),
                           static_cast<std::uint8_t>(i % 5)});
    return s;
}

void BM_loadSettings(benchmark::State& st) {
    for (auto _ : st) {
        auto s = std::make_unique<AppState>();
        applyPathRule(*s, gDir);
        if (loadSettings(*s, kFormats) || s->newsList.size() != 10000 ||
            s->notesList.size() != 3650)
            st.SkipWithError("load failed");
        benchmark::DoNotOptimize(*s);
        // Releasing the loaded state is not part of the load (nor of configparser's read).
        st.PauseTiming();
        s.reset();
        st.ResumeTiming();
    }
}

void BM_saveSettings(benchmark::State& st) {
    AppState s;
    applyPathRule(s, gDir);
    loadSettings(s, kFormats);
    for (auto _ : st)
        if (saveSettings(s, kFormats))
            st.SkipWithError("save failed");
}

// What an autosave costs the window's thread: the notes compared with the last save's, and the
// copy of the state that the save then writes on a thread of its own.
void BM_autosaveOnWindowThread(benchmark::State& st) {
    AppState s;
    applyPathRule(s, gDir);
    loadSettings(s, kFormats);
    const NotesList saved = s.notesList;
    for (auto _ : st) {
        benchmark::DoNotOptimize(saved == s.notesList);
        auto copy = std::make_unique<AppState>(s);
        benchmark::DoNotOptimize(*copy);
        st.PauseTiming();
        copy.reset();
        st.ResumeTiming();
    }
}

BENCHMARK(BM_loadSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_autosaveOnWindowThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_saveSettings)->Unit(benchmark::kMillisecond);

struct Figures {
    double wallMs = 0; // mean per run
    double cpuMs = 0;  // mean per run
    double bestWallMs = 0;
};

// Keeps the console output and remembers each benchmark's times per iteration.
class Reporter : public benchmark::ConsoleReporter {
public:
    // Colour codes only on a terminal, so that logs stay plain text.
    Reporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            figures[r.benchmark_name()] = {r.GetAdjustedRealTime() * toMs,
                                           r.GetAdjustedCPUTime() * toMs, 0};
        }
    }
    std::map<std::string, Figures> figures;
};

// Runs configparser in a child process, which times only the read (wall clock and CPU).
bool pythonRead(const std::string& file, Figures& out) {
    const std::string script = gDir + "/read.py";
    std::ofstream(script) << "import configparser, sys, time\n"
                             "wall, cpu = [], []\n"
                             "for _ in range(20):\n"
                             "    p = configparser.RawConfigParser()\n"
                             "    w, c = time.perf_counter(), time.process_time()\n"
                             "    p.read(sys.argv[1], encoding='utf-8')\n"
                             "    cpu.append(time.process_time() - c)\n"
                             "    wall.append(time.perf_counter() - w)\n"
                             "    assert len(p['News']) == 10001 and len(p['Notes']) == 7301\n"
                             "print(sum(wall) / 20 * 1e3, sum(cpu) / 20 * 1e3, min(wall) * 1e3)\n";
    FILE* p = ::popen(("python3 '" + script + "' '" + file + "'").c_str(), "r");
    if (!p)
        return false;
    const int got = std::fscanf(p, "%lf %lf %lf", &out.wallMs, &out.cpuMs, &out.bestWallMs);
    return ::pclose(p) == 0 && got == 3;
}

// The bare minimum of a durable replace: the bytes written to a new file in one call, synced,
// renamed over the old file, and the directory synced so that the rename itself is on disk.
bool replaceByHand(const std::string& file, const std::string& bytes) {
    const std::string temp = file + ".ref";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || !synced || ::rename(temp.c_str(), file.c_str()) != 0)
        return false;
    const int dir = ::open(gDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool dirSynced = ::fsync(dir) == 0;
    return ::close(dir) == 0 && dirSynced;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// saveSettings against the replace by hand of the bytes it writes, taken in turns so that both
// meet the same load of the disk; medians of the wall clock in ms.
bool pairedSaves(double& saveMs, double& referenceMs) {
    AppState s;
    applyPathRule(s, gDir);
    if (loadSettings(s, kFormats) || saveSettings(s, kFormats))
        return false;
    std::string bytes;
    {
        std::ifstream in(s.settingsPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::vector<double> ours, reference;
    for (int k = 0; k < 21; ++k) {
        const auto t0 = Clock::now();
        if (saveSettings(s, kFormats))
            return false;
        const auto t1 = Clock::now();
        if (!replaceByHand(s.settingsPath, bytes))
            return false;
        const auto t2 = Clock::now();
        ours.push_back(ms(t1 - t0));
        reference.push_back(ms(t2 - t1));
    }
    saveMs = median(ours);
    referenceMs = median(reference);
    return true;
}

// The load as a window's start meets it: once, in a fresh process, on a thread of its own.
// Prints "<CPU ms> <page faults>" of that load.
int coldLoad(const char* dir) {
    const auto cpuMs = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    const auto faults = [] {
        rusage r{};
        ::getrusage(RUSAGE_SELF, &r);
        return r.ru_minflt;
    };
    const double cpu0 = cpuMs();
    const long faults0 = faults();
    AppState s;
    applyPathRule(s, dir);
    bool ok = false;
    std::thread([&] { ok = !loadSettings(s, kFormats) && s.newsList.size() == 10000; }).join();
    std::printf("%.3f %ld\n", cpuMs() - cpu0, faults() - faults0);
    return ok ? 0 : 1;
}

// Medians of the cold load over `runs` fresh processes of this program.
bool coldLoads(const char* self, int runs, double& cpuMs, double& faults) {
    std::vector<double> cpu, faulted;
    for (int k = 0; k < runs; ++k) {
        std::string command = "'";
        command += self;
        command += "' --cold-load '";
        command += gDir;
        command += "'";
        FILE* p = ::popen(command.c_str(), "r");
        if (!p)
            return false;
        double c = 0;
        double f = 0;
        const int got = std::fscanf(p, "%lf %lf", &c, &f);
        if (::pclose(p) != 0 || got != 2)
            return false;
        cpu.push_back(c);
        faulted.push_back(f);
    }
    cpuMs = median(cpu);
    faults = median(faulted);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--cold-load")
        return coldLoad(argv[2]);
    benchmark::Initialize(&argc, argv);
    // The two processors of a virtual machine can differ by half in speed: ours and the
    // reference (configparser runs in a child, which inherits this) run on the same one.
    const int cpu = ::sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    if (cpu >= 0) {
        CPU_SET(cpu, &one);
        if (::sched_setaffinity(0, sizeof one, &one) == 0)
            std::printf("pinned to processor %d, the configparser reference too\n", cpu);
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pellory-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    gDir = pattern;
    AppState full = fullState();
    if (saveSettings(full, kFormats))
        return 1;
    const std::string file = gDir + "/" + kIniName;
    std::printf("settings file: %s, %ju bytes\n", file.c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(file)));

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    Figures py;
    const bool python = pythonRead(file, py);
    double coldCpuMs = 0;
    double coldFaults = 0;
    const bool cold = coldLoads(argv[0], 9, coldCpuMs, coldFaults);
    double pairedSaveMs = 0;
    double pairedReferenceMs = 0;
    const bool paired = pairedSaves(pairedSaveMs, pairedReferenceMs);
    std::filesystem::remove_all(gDir);
    const auto load = reporter.figures.find("BM_loadSettings");
    const auto save = reporter.figures.find("BM_saveSettings");
    if (!python || !paired || load == reporter.figures.end() || save == reporter.figures.end()) {
        std::printf("missing figures (python3 configparser: %s, paired saves: %s)\n",
                    python ? "ok" : "failed", paired ? "ok" : "failed");
        return 1;
    }
    const Figures& ld = load->second;
    const Figures& sv = save->second;
    const auto autosave = reporter.figures.find("BM_autosaveOnWindowThread");
    std::printf("\n%-34s %9s %9s\n", "mean per run", "wall ms", "CPU ms");
    std::printf("%-34s %9.3f %9.3f\n", "loadSettings", ld.wallMs, ld.cpuMs);
    std::printf("%-34s %9.3f %9.3f\n", "saveSettings (fsync included)", sv.wallMs, sv.cpuMs);
    if (autosave != reporter.figures.end())
        std::printf("%-34s %9.3f %9.3f (one frame is 16 ms; the save itself runs on another "
                    "thread)\n",
                    "autosave on the window's thread", autosave->second.wallMs,
                    autosave->second.cpuMs);
    std::printf("%-34s %9.3f %9.3f (best wall %.3f)\n", "configparser.RawConfigParser read",
                py.wallMs, py.cpuMs, py.bestWallMs);
    // The loop above reuses memory a start finds fresh; this is what a start pays.
    if (cold)
        std::printf("loadSettings once, in a fresh process on a thread of its own (as a window "
                    "starts): %.3f ms CPU, %.0f page faults (medians of 9 processes)\n",
                    coldCpuMs, coldFaults);
    else
        std::printf("loadSettings in a fresh process: failed\n");
    const double wallRatio = py.wallMs / ld.wallMs;
    const double cpuRatio = py.cpuMs / ld.cpuMs;
    // On a shared machine the wall clock also counts other programs' turns; CPU time does not.
    std::printf("configparser / loadSettings: %.1fx wall clock, %.1fx CPU time\n", wallRatio,
                cpuRatio);
    const double saveRatio = pairedSaveMs / pairedReferenceMs;
    std::printf("\nsaves taken in turns, median wall ms: saveSettings %.3f, write+fsync+rename+"
                "directory fsync of the same bytes %.3f\n",
                pairedSaveMs, pairedReferenceMs);
    std::printf("saveSettings / replace by hand: %.2f\n", saveRatio);
    return 0;
}
