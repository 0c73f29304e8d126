#pragma once
// What the settings file must be before it is read at all: a regular file of sane size in a
// byte encoding. A FIFO would block the read, a device could feed it without end, and a UTF-16
// file would read as an empty one and then be overwritten.

#include <cstdint>
#include <optional>
#include <string>

namespace pellory {

inline constexpr std::uint64_t kMaxSettingsFileBytes = 256ull * 1024 * 1024;

// Nullopt when the file may be read, or when it does not exist and `mustExist` is false (no file
// yet); else the reason in the loader's words, one line naming the file:
// Cannot open file "<full path>". <reason>
std::optional<std::string> settingsFileRefusal(const std::string& path, bool mustExist);

} // namespace pellory
