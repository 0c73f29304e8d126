#pragma once
// Replacing a file so that a crash or a full disk leaves either the old content or the new one,
// never a mix: a temporary file in the same directory is written, synced and renamed over it.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace pellory {

// The system calls that change the disk, behind one seam so that a test can make any of them
// fail (or stop everything, as a crash would) at any step. Each returns what the POSIX call
// returns and leaves the reason in errno.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, size_t size);
    virtual int fsync(int fd);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
};

// The directory part of a path ("." for none).
std::string directoryOf(const std::string& path);

// The path made absolute, for messages; as given when that fails.
std::string absolutePath(const std::string& path);

// Whether `link` is a symbolic link this process may follow. In a sticky folder all may write
// (like /tmp), only a link of this user or of the folder's owner is followed, as the kernel's
// fs.protected_symlinks does: another user's link there could point anywhere we may write.
bool mayFollowLink(const std::string& link);

// The file a path finally names once every symbolic link along the last component is followed
// (a dangling link gives the path it points to, so a write creates the file there). It stops at
// a link it may not follow and names that link: opened without following, it cannot be read,
// and renaming over it replaces the link, never what it points to.
std::string resolveSymlinks(const std::string& path);

// Writes `bytes` to a new file beside the target, syncs it, gives it the permissions `mode` when
// one is given, else the target's permissions (with the owner's write permission added back) and
// owner, renames it over the target and syncs the directory. On failure before the rename the
// target is untouched and the temporary file is removed; the error says why.
std::error_code replaceFileAtomically(const std::string& path, std::string_view bytes, FileOps& ops,
                                      std::optional<mode_t> mode = std::nullopt);
std::error_code replaceFileAtomically(const std::string& path, std::string_view bytes,
                                      std::optional<mode_t> mode = std::nullopt);

// Removes the temporary files of `path` that an interrupted replacement left behind. Another
// writer's file in flight has the same form: call this only while no one else can write.
void removeLeftoverTempFiles(const std::string& path);

} // namespace pellory
