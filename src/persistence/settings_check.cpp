#include "persistence/settings_check.h"

#include "persistence/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {

namespace {

std::string refusal(const std::string& path, const std::string& reason) {
    return "Cannot open file \"" + absolutePath(path) + "\". " + reason;
}

// The byte-order marks of the wide encodings; the loader reads bytes (UTF-8 or windows-1252).
const char* wideMark(const unsigned char* b, ssize_t n) {
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
        return "UTF-32";
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        return "UTF-32";
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
        return "UTF-16";
    return nullptr;
}

} // namespace

std::optional<std::string> settingsFileRefusal(const std::string& path, bool mustExist) {
    // The links are followed by the rule the save follows; the file they lead to is opened
    // without following another.
    const std::string target = resolveSymlinks(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return refusal(path, "It is a symbolic link of another user in a folder all may write; "
                             "it is not followed.");
    if (::stat(target.c_str(), &st) != 0) {
        const int error = errno;
        if ((error == ENOENT || error == ENOTDIR) && !mustExist)
            return std::nullopt;
        return refusal(path, std::strerror(error));
    }
    if (S_ISDIR(st.st_mode))
        return refusal(path, std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode))
        return refusal(path, "It is not a regular file.");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsFileBytes)
        return refusal(path, "It is larger than 256 MiB.");
    // Non-blocking: should the name have become a FIFO since the stat, the open does not wait.
    const int fd =
        ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return refusal(path, std::strerror(errno));
    struct stat opened {};
    unsigned char head[4] = {};
    ssize_t n = -1;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode))
        n = ::read(fd, head, sizeof head);
    const int error = errno;
    ::close(fd);
    if (n < 0)
        return refusal(path, S_ISREG(opened.st_mode) ? std::strerror(error)
                                                     : "It is not a regular file.");
    if (const char* mark = wideMark(head, n))
        return refusal(path, std::string("It is ") + mark +
                                 " text (a byte-order mark); save it as UTF-8.");
    return std::nullopt;
}

} // namespace pellory
