#include "feed/child_fetch.h"

#include "feed/fetch_json.h"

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
#include <vector>

extern char** environ;

namespace pellory {

namespace {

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

std::string statusText(int status) {
    if (WIFSIGNALED(status))
        return std::string("was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               ::strsignal(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

FetchedFeed runChild(const std::string& program, const ChildFetchLimits& limits,
                     const std::string& url, LocalTime now, const std::atomic<bool>& cancel) {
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
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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
    const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
    for (;;) {
        if (cancel.load()) {
            problem = "the fetch was cancelled";
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            problem = "the fetch took longer than " +
                      std::to_string(limits.deadline.count() / 1000) + " s";
            break;
        }
        pollfd p{readEnd.fd, POLLIN, 0};
        // Short waits, so that a cancel is seen at once.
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
            break; // the child closed its output
        if (output.size() + static_cast<std::size_t>(n) > limits.maxOutput) {
            problem =
                "the fetch printed more than " + std::to_string(limits.maxOutput >> 20) + " MiB";
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    if (!problem.empty())
        ::kill(pid, SIGKILL);
    int status = 0;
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

std::string companionBesideThisProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "pellory-cli";
    std::string self(path, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + "pellory-cli";
}

} // namespace pellory
