#include "persistence/rescue_file.h"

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

// The state as a settings file at `path`, which is made empty and private first, so that the
// save gives the new file those permissions.
bool writeAt(const std::string& path, AppState copy, const LocaleFormats& formats,
             std::string& error) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    copy.settingsPath = path;
    copy.settingsUnreadable = false;
    copy.settingsLocked = false;
    copy.unsavedOriginal.reset();
    if (const auto failed = saveSettings(copy, formats)) {
        error = *failed;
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
    if (!previous.empty() && writeAt(previous, state, formats, error))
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
        if (makeDirectories(dir, why) && writeAt(dir + "/" + name, state, formats, why))
            return dir + "/" + name;
        reasons += (reasons.empty() ? "" : "; ") + why;
    }
    error = dirs.empty() ? "no state directory is set (HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR)"
                         : reasons;
    return std::nullopt;
}

} // namespace pellory
