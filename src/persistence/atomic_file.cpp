#include "persistence/atomic_file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {

int FileOps::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t FileOps::write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int FileOps::fsync(int fd) {
    return ::fsync(fd);
}
int FileOps::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int FileOps::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}
int FileOps::close(int fd) {
    return ::close(fd);
}
int FileOps::rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int FileOps::unlink(const char* path) {
    return ::unlink(path);
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::string_view kTempLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempLetterCount = 8;

// True for a name this code gives the temporary files of `target` (its last component).
bool isTempNameOf(std::string_view name, std::string_view target) {
    if (name.size() != target.size() + kTempInfix.size() + kTempLetterCount ||
        name.substr(0, target.size()) != target ||
        name.substr(target.size(), kTempInfix.size()) != kTempInfix)
        return false;
    return name.substr(target.size() + kTempInfix.size()).find_first_not_of(kTempLetters) ==
           std::string_view::npos;
}

} // namespace

bool mayFollowLink(const std::string& link) {
    struct stat st, dir;
    if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    if (st.st_uid == ::geteuid() || ::stat(directoryOf(link).c_str(), &dir) != 0)
        return true;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || st.st_uid == dir.st_uid;
}

std::string resolveSymlinks(const std::string& path) {
    std::string current = path;
    // The kernel gives up after 40 links too; a loop of links then fails at open or rename.
    for (int hops = 0; hops < 40; ++hops) {
        if (!mayFollowLink(current))
            return current;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return current;
        std::string next(target, static_cast<size_t>(n));
        if (next.front() != '/') {
            const auto slash = current.rfind('/');
            next =
                (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
        }
        current = std::move(next);
    }
    return current;
}

std::error_code replaceFileAtomically(const std::string& path, std::string_view bytes, FileOps& ops,
                                      std::optional<mode_t> mode) {
    const std::string target = resolveSymlinks(path);
    const std::string dir = directoryOf(target);

    struct stat old;
    const bool existed = ::stat(target.c_str(), &old) == 0;

    // A random name and O_EXCL, so that a file left by an earlier crash is never reused.
    std::string temp;
    int fd = -1;
    std::random_device random;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + std::string(kTempInfix);
        for (std::size_t k = 0; k < kTempLetterCount; ++k)
            temp += kTempLetters[random() % kTempLetters.size()];
        fd = ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return lastError();
    }
    if (fd < 0)
        return lastError();

    const auto fail = [&](std::error_code ec) {
        if (fd >= 0)
            ops.close(fd);
        ops.unlink(temp.c_str());
        return ec;
    };

    if (mode) {
        if (ops.fchmod(fd, *mode) != 0)
            return fail(lastError());
    } else if (existed) {
        // The old file's permissions, but never read-only for its owner: a file that was
        // read-only is writable after the save.
        if (ops.fchmod(fd, (old.st_mode & 07777) | S_IWUSR) != 0)
            return fail(lastError());
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ops.fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
            return fail(lastError());
    }

    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? lastError() : std::make_error_code(std::errc::io_error));
        done += static_cast<std::size_t>(n);
    }
    if (ops.fsync(fd) != 0)
        return fail(lastError());
    const int closing = fd;
    fd = -1;
    if (ops.close(closing) != 0)
        return fail(lastError());
    if (ops.rename(temp.c_str(), target.c_str()) != 0)
        return fail(lastError());

    // The new file is complete and in place; syncing the directory makes the rename durable.
    // A file system that cannot sync a directory is no reason to report a failed save.
    const int dirFd = ops.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dirFd >= 0) {
        ops.fsync(dirFd);
        ops.close(dirFd);
    }
    return {};
}

std::error_code replaceFileAtomically(const std::string& path, std::string_view bytes,
                                      std::optional<mode_t> mode) {
    FileOps ops;
    return replaceFileAtomically(path, bytes, ops, mode);
}

// A process killed in the middle of a save leaves its temporary file behind; the next save of
// the same file removes it, so that such files cannot pile up beside the settings.
void removeLeftoverTempFiles(const std::string& path) {
    const std::string target = resolveSymlinks(path);
    const std::string dir = directoryOf(target);
    const std::string_view base = std::string_view(target).substr(target.rfind('/') + 1);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (isTempNameOf(name, base))
            ::unlink((dir + "/" + std::string(name)).c_str());
    }
    ::closedir(d);
}

} // namespace pellory
