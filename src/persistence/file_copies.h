#pragma once
// Copies of the settings file kept beside it before a save replaces bytes that exist nowhere
// else: "Pellory.ini.bak", then "Pellory.ini.bak.2", ".3", ... A copy is never written over: each
// is created under a name that does not exist yet, and a link planted under that name makes the
// creation fail instead of being written through.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace pellory {

// The copy of number n (1 is "<file>.bak") of the file that `settingsPath` finally names.
std::string copyPathOf(const std::string& settingsPath, int n);

struct FileCopy {
    std::string path;
    // When the file held these bytes: the copy keeps the original's modification time.
    std::time_t changed = 0;
};

// The copies that exist, by number; the numbering ends at the first number without a copy.
std::vector<FileCopy> existingCopies(const std::string& settingsPath);

// Where the next copy would go.
std::string nextCopyPath(const std::string& settingsPath);

// Keeps `bytes` as the next copy, readable by the user alone and stamped with `changed` (the
// time the file last held them), unless a copy holds exactly these bytes already. Returns the
// copy's path, or nullopt with `error` set when no copy could be made (then nothing is left
// behind).
std::optional<std::string> keepCopy(const std::string& settingsPath, std::string_view bytes,
                                    std::time_t changed, std::error_code& error);

} // namespace pellory
