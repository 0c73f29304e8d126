#include "app/cli_commands.h"
#include "app/cli_events.h"

#include "persistence/atomic_file.h"
#include "persistence/feed_url_edit.h"
#include "persistence/settings_check.h"
#include "persistence/settings_file.h"
#include "persistence/settings_lock.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <unistd.h>

namespace pellory::cli {

namespace {

void printAddress(std::ostream& out, const AppState& state) {
    if (state.feedUrl.empty())
        out << kDefaultFeedUrl << " (default)\n";
    else
        out << textField(state.feedUrl) << '\n';
}

// Whether a window holds the file: a lock file that a writer published and still holds. Read
// locks, flock()s and lock files nobody may honour stop nothing.
bool windowHolds(const SettingsLock& lock) {
    return lock.state() == SettingsLock::State::Busy;
}

} // namespace

int runFeedUrl(const FeedUrlOptions& options, const LocaleFormats& formats, std::ostream& out,
               std::ostream& err) {
    AppState state;
    if (options.action == FeedUrlOptions::Action::show) {
        if (!loadSettings(options.iniFile, formats, state, err))
            return 1;
        printAddress(out, state);
        return 0;
    }

    if (options.iniFile.empty()) {
        std::error_code ec;
        applyPathRule(state, std::filesystem::current_path(ec).string());
    } else {
        state.settingsPath = options.iniFile;
    }
    const std::string& path = state.settingsPath;
    // A missing file is created; anything the window would refuse to read is left alone.
    if (const auto refused = settingsFileRefusal(path, false)) {
        err << "pellory-cli: " << textField(*refused) << '\n';
        return 1;
    }
    // Held until the file is replaced, so that no window starts on the old text meanwhile.
    const SettingsLock lock = SettingsLock::tryLock(path);
    if (windowHolds(lock)) {
        err << "pellory-cli: Pellory is running on " << path << "; close it first\n";
        return 1;
    }

    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    std::string before;
    if (exists) {
        std::ifstream in(path, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            err << "pellory-cli: cannot read " << textField(path) << '\n';
            return 1;
        }
    }
    const std::string url = options.action == FeedUrlOptions::Action::set ? options.url : "";
    const std::string after = withFeedUrl(before, url);
    if (after != before || (!exists && !url.empty())) {
        if (const std::error_code written = replaceFileAtomically(path, after)) {
            err << "pellory-cli: cannot write " << textField(path) << ": " << written.message()
                << '\n';
            return 1;
        }
    }
    state.feedUrl = url;
    printAddress(out, state);
    return 0;
}

} // namespace pellory::cli
