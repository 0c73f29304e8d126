#include "persistence/rescue_file.h"

#include "persistence/atomic_file.h"
#include "persistence/settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pellory {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Makes `dir` and its missing parents, private to the user.
bool makeDirectories(const std::string& dir, std::string& error) {
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

std::string baseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The bytes the failed save would have written, from the file as this process last knew it
// (never read again: it may hang on a dead share), into a temporary file renamed over `path`.
// A failure leaves no file behind and the previous rescue copy as it was.
bool writeAt(const std::string& path, const std::string& bytes, std::string& error) {
    if (const std::error_code ec = replaceFileAtomically(path, bytes, 0600)) {
        error = "cannot write " + path + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

RescuePlaces RescuePlaces::fromEnvironment() {
    return {env("XDG_STATE_HOME"), env("HOME"), env("XDG_RUNTIME_DIR")};
}

std::optional<std::string> writeRescueFile(const AppState& state, const LocaleFormats& formats,
                                           const RescuePlaces& places, std::time_t when,
                                           const std::string& previous, std::string& error) {
    std::string bytes;
    try {
        bytes = settingsText(state, formats, state.fileText ? *state.fileText : std::string());
    } catch (const std::exception&) {
        error = std::make_error_code(std::errc::not_enough_memory).message();
        return std::nullopt;
    }
    if (!previous.empty() && writeAt(previous, bytes, error))
        return previous;

    char stamp[32];
    struct tm local;
    ::localtime_r(&when, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = baseName(state.settingsPath) + "." + stamp;

    // Only absolute settings of the environment count, as the base directory rules say.
    std::vector<std::string> dirs;
    if (places.stateHome.starts_with('/'))
        dirs.push_back(places.stateHome + "/pellory");
    else if (places.home.starts_with('/'))
        dirs.push_back(places.home + "/.local/state/pellory");
    if (places.runtimeDir.starts_with('/'))
        dirs.push_back(places.runtimeDir + "/pellory");
    std::string reasons;
    for (const std::string& dir : dirs) {
        std::string why;
        if (makeDirectories(dir, why) && writeAt(dir + "/" + name, bytes, why))
            return dir + "/" + name;
        reasons += (reasons.empty() ? "" : "; ") + why;
    }
    error = dirs.empty() ? "no state directory is set (HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR)"
                         : reasons;
    return std::nullopt;
}

} // namespace pellory
