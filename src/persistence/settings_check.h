#pragma once
// What the settings file must be before it is read at all: a regular file of sane size in a
// byte encoding. A FIFO would block the read, a device could feed it without end, and a UTF-16
// file would read as an empty one and then be overwritten.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace pellory {

inline constexpr std::uint64_t kMaxSettingsFileBytes = 256ull * 1024 * 1024;

// Nullopt when the file may be read, or when it does not exist and `mustExist` is false (no file
// yet); else the reason in the loader's words, one line naming the file:
// Cannot open file "<full path>". <reason>
std::optional<std::string> settingsFileRefusal(const std::string& path, bool mustExist);

} // namespace pellory

namespace pellory {

// The settings file as it is now, read under the same checks as at start, through one
// descriptor: the file that `path` finally names must be a regular file of at most 256 MiB
// without a wide byte-order mark; it is opened without following a link planted in its place
// and without blocking. `bytes` is nullopt when there is no file. Returns the refusal (in the
// words of settingsFileRefusal) when the file may not be read.
struct SettingsFileBytes {
    std::optional<std::string> bytes;
    std::time_t changed = 0; // modification time
};
std::optional<std::string> readSettingsFile(const std::string& path, SettingsFileBytes& read);

} // namespace pellory
