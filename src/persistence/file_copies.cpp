#include "persistence/file_copies.h"

#include "persistence/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {

namespace {

// More copies than anyone keeps by hand; the search for a free name stops there.
constexpr int kMaxCopies = 10000;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Whether the regular file at `path` holds exactly `bytes`. A link, a FIFO or a device is no
// copy of ours and is not opened.
bool holdsExactly(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<std::uint64_t>(st.st_size) == bytes.size();
    char block[64 * 1024];
    for (std::size_t done = 0; same && done < bytes.size();) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || done + static_cast<std::size_t>(n) > bytes.size() ||
            bytes.substr(done, static_cast<std::size_t>(n)) !=
                std::string_view(block, static_cast<std::size_t>(n)))
            same = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return same;
}

// Writes `bytes` into a file made under `path`, which must not exist. False with errno set;
// a file made and not completed is removed again.
bool createExclusive(const std::string& path, std::string_view bytes, std::time_t changed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const auto fail = [&] {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return false;
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return fail();
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return fail();
    if (changed > 0) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {changed, 0}};
        ::futimens(fd, times);
    }
    if (::close(fd) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    // The name must last as the data does.
    const int dirFd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// After the newest copy, so that the numbers keep the order in which the copies were made.
int numberAfter(const std::string& settingsPath, const std::vector<FileCopy>& copies) {
    if (copies.empty())
        return 1;
    const std::string& last = copies.back().path;
    const std::string first = copyPathOf(settingsPath, 1);
    return last == first ? 2 : std::stoi(last.substr(first.size() + 1)) + 1;
}

} // namespace

std::string nextCopyPath(const std::string& settingsPath) {
    return copyPathOf(settingsPath, numberAfter(settingsPath, existingCopies(settingsPath)));
}

std::string copyPathOf(const std::string& settingsPath, int n) {
    const std::string base = resolveSymlinks(settingsPath) + ".bak";
    return n <= 1 ? base : base + "." + std::to_string(n);
}

std::vector<FileCopy> existingCopies(const std::string& settingsPath) {
    // A copy the user deleted leaves a gap; the numbers after it still count.
    constexpr int kGap = 8;
    std::vector<FileCopy> copies;
    for (int n = 1, missing = 0; n <= kMaxCopies && missing < kGap; ++n) {
        const std::string path = copyPathOf(settingsPath, n);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            ++missing;
            continue;
        }
        missing = 0;
        copies.push_back({path, st.st_mtime});
    }
    return copies;
}

std::optional<std::string> keepCopy(const std::string& settingsPath, std::string_view bytes,
                                    std::time_t changed, std::error_code& error) {
    error.clear();
    const std::vector<FileCopy> copies = existingCopies(settingsPath);
    for (const FileCopy& copy : copies)
        if (holdsExactly(copy.path, bytes))
            return copy.path;
    for (int n = numberAfter(settingsPath, copies); n <= kMaxCopies; ++n) {
        const std::string path = copyPathOf(settingsPath, n);
        if (createExclusive(path, bytes, changed))
            return path;
        // Only a name taken meanwhile is passed over; a link planted there is never followed.
        if (errno != EEXIST) {
            error = lastError();
            return std::nullopt;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

} // namespace pellory
