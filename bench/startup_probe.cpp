// Start-up probe for scripts/measure-startup: reports when the first window of the process has
// been painted, and the memory it holds at that moment.
//   pellory-startup-probe pellory   Pellory's own start, in the current directory
//   pellory-startup-probe empty     an empty 615x410 frameless window, started the same way
//   pellory-startup-probe text      the same window with one line of bold 13 px Tahoma, the
//                                   face registered here as any program would, with none of
//                                   Pellory's code: what any text costs
// It prints "painted_ns=<CLOCK_REALTIME nanoseconds>", "cpu_ms=<CPU time so far>",
// "rss_kb=<VmRSS>", "private_kb=<see privateKb>" and, for Pellory, "activated=<0|1>" (whether
// the first day was shown before that paint), then exits.

#include "app/window/window_start.h"
#include "ui/look/theme.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sstream>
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

// The kB figure of a "Name:   123 kB" line when it is the named field, else -1.
long fieldKb(const std::string& line, std::string_view field) {
    if (line.size() <= field.size() || line.compare(0, field.size(), field) != 0 ||
        line[field.size()] != ':')
        return -1;
    return std::stol(line.substr(field.size() + 1));
}

long rssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (const long kb = fieldKb(line, "VmRSS"); kb >= 0)
            return kb;
    return -1;
}

// Memory this process alone costs the machine: its anonymous private dirty pages (heap, stacks,
// the library pages it wrote to) and the resident pages of its own binary. The libraries' code is
// left out, since whether its pages count as private depends on whether another program happens
// to map them at that moment; so are shared-memory and memfd segments (the X server's backing
// store), which the other end holds too and which some starts map and others do not.
long privateKb() {
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    enum class Counted { nothing, residentPages, dirtyPages } counted = Counted::nothing;
    long sum = 0;
    std::ifstream in("/proc/self/smaps");
    for (std::string line; std::getline(in, line);) {
        const std::string first = line.substr(0, line.find(' '));
        if (first.find('-') != std::string::npos && first.back() != ':') {
            // A mapping's heading: range, permissions, offset, device, inode, path.
            std::istringstream heading(line);
            std::string range, perms, offset, device, inode, path;
            heading >> range >> perms >> offset >> device >> inode;
            std::getline(heading >> std::ws, path);
            const bool shared = perms.size() >= 4 && perms[3] == 's';
            const bool segment = path.starts_with("/memfd:") || path.starts_with("/SYSV") ||
                                 path.starts_with("/dev/shm/");
            counted = shared || segment ? Counted::nothing
                      : path == self    ? Counted::residentPages
                                        : Counted::dirtyPages;
            continue;
        }
        const long kb = fieldKb(line, counted == Counted::residentPages ? "Rss" : "Private_Dirty");
        if (counted != Counted::nothing && kb >= 0)
            sum += kb;
    }
    return sum;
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
        // The clock and the CPU time first: reading /proc for the memory costs both.
        const long long paintedNs = realtimeNs();
        const double cpu = cpuMs();
        const long rss = rssKb();
        const long ownPages = privateKb();
        std::printf("painted_ns=%lld\ncpu_ms=%.1f\nrss_kb=%ld\nprivate_kb=%ld\n", paintedNs, cpu,
                    rss, ownPages);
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
        // Tahoma as any program would get it: installed, or fonts-wine's file registered.
        if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(13);
        font.setBold(true);
        auto* line = new QLabel(QStringLiteral("Economic calendar"), &window);
        line->setFont(font);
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
    ::mallopt(M_MMAP_THRESHOLD, pellory::app::kMmapThreshold); // as pellory's main does
    pellory::app::StartHooks hooks;
    hooks.afterShow = [](pellory::ui::MainWindow& main) { new FirstPaint(main, &main); };
    return pellory::app::runApplication(argc, argv, hooks);
}
