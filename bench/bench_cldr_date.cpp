// CPU of finding a locale's numeric date in CLDR, as the settings loader does once per start
// before the first paint: read from the locale's data, against ICU's pattern generator (what the
// data route replaced, and still the answer where only the root holds an entry, as for az_IR).
//
// "first" is the first call in a fresh process, as at start-up: each run starts this program
// again, which times one call before anything else touches ICU (thread CPU time), so ICU's
// caches and the pages of its data are cold. "first/icu-set-up" is ICU's own set-up alone
// (opening its index of locales), which either route pays. "again" repeats the call in one
// process, caches warm; "again/open" and "again/open-direct" open one locale's bundle with and
// without its parents, to show that both are served from ICU's cache. For "first" the Time column
// is the started copy's CPU time; the CPU column is this process's own, starting it.

#include "model/locale_formats.h"

#include <benchmark/benchmark.h>
#include <unicode/dtptngen.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

using namespace pellory;

const char* const kLocales[] = {"nb_NO.UTF-8", "is_IS.UTF-8", "ms_MY.UTF-8", "az_IR.UTF-8"};

std::optional<std::string> dataRoute(const char* cLocaleName) {
    return cldrNumericDatePattern(cLocaleName);
}

std::optional<std::string> generatorRoute(const char* cLocaleName) {
    const icu::Locale locale(icuLocaleId(cLocaleName).c_str());
    bool known = false;
    for (int32_t i = 0, n = uloc_countAvailable(); i < n && !known; ++i) {
        char language[ULOC_LANG_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        uloc_getLanguage(uloc_getAvailable(i), language, sizeof language, &status);
        known = std::strcmp(language, locale.getLanguage()) == 0;
    }
    if (!known)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return std::nullopt;
    std::string out;
    generator->getBestPattern(icu::UnicodeString(u"yMd"), status).toUTF8String(out);
    return out;
}

std::optional<std::string> icuSetUpOnly(const char*) {
    UErrorCode status = U_ZERO_ERROR;
    ures_close(ures_openDirect(nullptr, "res_index", &status));
    return std::string();
}

using Route = std::optional<std::string> (*)(const char*);

const std::pair<const char*, Route> kRoutes[] = {
    {"data", dataRoute}, {"generator", generatorRoute}, {"icu-set-up", icuSetUpOnly}};

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// In the started copy: times the route once and writes the seconds to stdout.
int timeOneCall(const char* routeName, const char* locale) {
    for (const auto& [name, route] : kRoutes) {
        if (std::strcmp(name, routeName) != 0)
            continue;
        const double start = threadCpuSeconds();
        const bool answered = route(locale).has_value();
        const double spent = threadCpuSeconds() - start;
        if (!answered)
            return 1;
        std::printf("%.9f\n", spent);
        return 0;
    }
    return 2;
}

// The route's CPU time as the first call of a fresh process; negative when that failed.
double firstCallSeconds(const char* routeName, const char* locale) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/proc/self/exe", "bench_cldr_date", "--first-call", routeName, locale, nullptr);
        _exit(127);
    }
    close(fds[1]);
    char buffer[64] = {};
    std::size_t got = 0;
    for (ssize_t n;
         got + 1 < sizeof buffer && (n = read(fds[0], buffer + got, sizeof buffer - 1 - got)) > 0;)
        got += static_cast<std::size_t>(n);
    close(fds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || got == 0)
        return -1;
    return std::strtod(buffer, nullptr);
}

void first(benchmark::State& state, const char* routeName) {
    const char* locale = kLocales[state.range(0)];
    for (auto _ : state) {
        const double spent = firstCallSeconds(routeName, locale);
        if (spent < 0) {
            state.SkipWithError("the started copy gave no figure");
            break;
        }
        state.SetIterationTime(spent);
    }
    state.SetLabel(locale);
}

void again(benchmark::State& state, Route route) {
    const char* locale = kLocales[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(route(locale));
    state.SetLabel(locale);
}

void openBundle(benchmark::State& state, bool direct) {
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        UResourceBundle* bundle = direct ? ures_openDirect(nullptr, "es_419", &status)
                                         : ures_open(nullptr, "es_419", &status);
        benchmark::DoNotOptimize(bundle);
        ures_close(bundle);
    }
    state.SetLabel("es_419");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--first-call") == 0)
        return timeOneCall(argv[2], argv[3]);
    for (const char* route : {"data", "generator"})
        benchmark::RegisterBenchmark((std::string("first/") + route).c_str(), first, route)
            ->DenseRange(0, 3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("first/icu-set-up", first, "icu-set-up")
        ->Arg(0)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("again/data", again, dataRoute)
        ->DenseRange(0, 3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("again/generator", again, generatorRoute)
        ->DenseRange(0, 3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("again/open", openBundle, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("again/open-direct", openBundle, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
