// Start-up probe for scripts/measure-startup: reports when the first window of the process has
// been painted, and the resident and private memory at that moment.
//   pellory-startup-probe pellory   Pellory's own start, in the current directory
//   pellory-startup-probe empty     an empty 615x410 frameless window, started the same way
//   pellory-startup-probe text      the same window with one line of Tahoma text, its typefaces
//                                   set up as Pellory sets them up: what any text costs
// It prints "painted_ns=<CLOCK_REALTIME nanoseconds>", "cpu_ms=<CPU time so far>",
// "rss_kb=<VmRSS>", "private_kb=<Private_Clean + Private_Dirty>" and, for Pellory,
// "activated=<0|1>" (whether the first day was shown before that paint), then exits.

#include "app/window/window_start.h"
#include "ui/look/theme.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/resource.h>

namespace {

long long realtimeNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// User and system time of the whole process so far.
double cpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(ru.ru_utime) + ms(ru.ru_stime);
}

// The sum of the kB figures of the named fields of a /proc file; -1 when none is there.
long procKb(const char* file, std::initializer_list<std::string_view> fields) {
    std::ifstream in(file);
    std::string line;
    long sum = -1;
    while (std::getline(in, line))
        for (const std::string_view field : fields)
            if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 &&
                line[field.size()] == ':')
                sum = std::max(sum, 0L) + std::stol(line.substr(field.size() + 1));
    return sum;
}

long rssKb() {
    return procKb("/proc/self/status", {"VmRSS"});
}

// Memory only this process holds: the shared libraries' pages that other processes map too are
// left out, which resident memory counts in full.
long privateKb() {
    return procKb("/proc/self/smaps_rollup", {"Private_Clean", "Private_Dirty"});
}

// Waits for the first paint of `window`, lets the frame reach the screen, then reports and quits.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, const pellory::ui::MainWindow* main)
        : QObject(&window), window_(window), main_(main) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            activated_ = main_ && main_->activated();
            // The children paint and the backing store is flushed before this runs.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return false;
    }

private:
    void report() {
        std::printf("painted_ns=%lld\ncpu_ms=%.1f\nrss_kb=%ld\nprivate_kb=%ld\n", realtimeNs(),
                    cpuMs(), rssKb(), privateKb());
        if (main_)
            std::printf("activated=%d\n", activated_ ? 1 : 0);
        std::fflush(stdout);
        // Leave at once: the measurement is over and nothing needs saving.
        std::_Exit(0);
    }

    QWidget& window_;
    const pellory::ui::MainWindow* main_;
    bool seen_ = false;
    bool activated_ = false;
};

int runEmpty(int argc, char** argv, bool withText) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.resize(615, 410);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        window.move(r.x() + (r.width() - 615) / 2, r.y() + (r.height() - 410) / 2);
    }
    if (withText) {
        pellory::ui::setUpTypefaces();
        auto* line = new QLabel(QStringLiteral("Economic calendar"), &window);
        line->setFont(pellory::ui::tahoma(13, true));
        line->move(8, 8);
        line->adjustSize();
    }
    new FirstPaint(window, nullptr);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s pellory|empty|text\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "empty") == 0 || std::strcmp(argv[1], "text") == 0)
        return runEmpty(argc, argv, std::strcmp(argv[1], "text") == 0);
    pellory::app::StartHooks hooks;
    hooks.afterShow = [](pellory::ui::MainWindow& main) { new FirstPaint(main, &main); };
    return pellory::app::runApplication(argc, argv, hooks);
}
