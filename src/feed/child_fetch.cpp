#include "feed/child_fetch.h"

#include "feed/fetch_json.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace pellory {

namespace {

// How long the output may stay open after the child ended (what it wrote is in the pipe).
constexpr std::chrono::milliseconds kDrainTime{1000};

// Closes what it holds when it goes.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

FetchedFeed failed(std::string why) {
    FetchedFeed out;
    out.error = std::move(why);
    return out;
}

// Whether the child has ended, without reaping it: its id keeps naming its process group.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR)
            return true;
    return info.si_pid == pid;
}

std::string statusText(int status) {
    if (WIFSIGNALED(status))
        return std::string("was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               ::strsignal(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

FetchedFeed runChild(const std::string& program, const ChildFetchLimits& limits,
                     const std::string& url, LocalTime now, const std::atomic<bool>& cancel) {
    if (program.empty() || program.front() != '/')
        return failed("cannot start the fetch: the companion pellory-cli has no known absolute "
                      "path (is /proc mounted?)");
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return failed(std::string("cannot start the fetch: ") + std::strerror(errno));
    Fd readEnd{out[0]};
    Fd writeEnd{out[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // stdin from nothing; stderr stays the window's, where the companion's own words belong.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing else crosses: not the settings lock, not a socket of the toolkit.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The reader dates the week by "now", which the window's clock gives.
    const DateTimeParts p = decodeDateTime(now);
    char nowText[32];
    std::snprintf(nowText, sizeof nowText, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    std::vector<std::string> args = {program, "--now", nowText, "fetch", "--json", url};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // A process group of its own: whatever the child starts is ended with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return failed("cannot start " + program + ": " + std::strerror(spawned));
    // The child sets its own limit too; this one holds also for a child that would not.
    if (kFetchMemoryLimited) {
        const rlimit memory{kFetchMemoryBytes, kFetchMemoryBytes};
        ::prlimit(pid, RLIMIT_AS, &memory, nullptr);
    }
    ::close(writeEnd.fd);
    writeEnd.fd = -1;

    std::string output;
    std::string problem;
    int status = 0;
    bool exited = false;
    auto deadline = std::chrono::steady_clock::now() + limits.deadline;
    for (;;) {
        if (cancel.load()) {
            problem = "the fetch was cancelled";
            break;
        }
        // Once the child has gone, what it wrote is in the pipe: a grandchild that keeps the
        // pipe open is not waited for.
        if (!exited && hasEnded(pid)) {
            exited = true;
            ::kill(-pid, SIGKILL);
            deadline = std::min(deadline, std::chrono::steady_clock::now() + kDrainTime);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            problem = exited ? "the fetch's output stayed open after it ended"
                             : "the fetch took longer than " +
                                   std::to_string(limits.deadline.count() / 1000) + " s";
            break;
        }
        pollfd p{readEnd.fd, POLLIN, 0};
        // Short waits, so that a cancel or the child's end is seen at once.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) {
            problem = std::string("cannot read the fetch: ") + std::strerror(errno);
            break;
        }
        if (ready <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(readEnd.fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break; // every writer closed the output
        if (output.size() + static_cast<std::size_t>(n) > limits.maxOutput) {
            problem =
                "the fetch printed more than " + std::to_string(limits.maxOutput >> 20) + " MiB";
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    // A child that closed its output is about to end; one that does not, ends here.
    if (!exited && problem.empty()) {
        const auto until = std::chrono::steady_clock::now() + kDrainTime;
        while (!hasEnded(pid) && std::chrono::steady_clock::now() < until)
            ::poll(nullptr, 0, 10);
    }
    // The whole group goes: the child at the deadline or on cancel, and anything it left. The
    // child is reaped only after this, so that its id still names its group.
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!problem.empty())
        return failed(problem);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return failed("the fetch " + statusText(status));
    std::string why;
    auto fetched = fetchedFromJson(output, why);
    if (!fetched)
        return failed(why);
    return std::move(*fetched);
}

} // namespace

FeedFetch childProcessFetch(std::string program, ChildFetchLimits limits) {
    return [program = std::move(program), limits](const std::string& url, const LocaleFormats&,
                                                  LocalTime now, const std::atomic<bool>& cancel) {
        try {
            return runChild(program, limits, url, now, cancel);
        } catch (const std::exception& e) {
            return failed(std::string("the fetch failed: ") + e.what());
        }
    };
}

std::string companionBesideThisProgram(const char* installedDir) {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0 && path[0] == '/') {
        const std::string self(path, static_cast<std::size_t>(n));
        return self.substr(0, self.rfind('/') + 1) + "pellory-cli";
    }
    // Never a name looked up from the current folder or PATH.
    if (installedDir && installedDir[0] == '/')
        return std::string(installedDir) + "/pellory-cli";
    return {};
}

std::string companionBesideThisProgram() {
#ifdef PELLORY_INSTALL_BINDIR
    return companionBesideThisProgram(PELLORY_INSTALL_BINDIR);
#else
    return companionBesideThisProgram(nullptr);
#endif
}

} // namespace pellory
