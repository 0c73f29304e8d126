#include "app/cli/cli_commands.h"
#include "app/cli/cli_events.h"

#include "desktop/instance_client.h"
#include "persistence/atomic_file.h"
#include "persistence/feed_url_edit.h"
#include "persistence/ini_store.h"
#include "persistence/settings_check.h"
#include "persistence/settings_file.h"
#include "persistence/settings_lock.h"
#include "persistence/settings_table.h"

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

// The window running on `path` takes the address and writes it at its next save; the file is
// left to it.
int handToWindow(const std::string& path, const SettingsLock& lock, const std::string& url,
                 std::ostream& out, std::ostream& err) {
    const std::string where = textField(path);
    if (lock.holder()->uid != ::geteuid()) {
        err << "pellory-cli: Pellory is running on " << where << " for another user (uid "
            << lock.holder()->uid << "); the address can only be set there\n";
        return 1;
    }
    const auto request = desktop::instance::feedUrlRequest(url);
    const desktop::Reach reach =
        request ? desktop::askRunningWindow(path, *request) : desktop::Reach{};
    if (reach.reached != desktop::Reached::answered ||
        reach.answer == desktop::instance::Answer::unknownCommand) {
        err << "pellory-cli: Pellory is running on " << where
            << " and does not take the address; close it first\n";
        return 1;
    }
    if (reach.answer != desktop::instance::Answer::feedUrlTaken) {
        err << "pellory-cli: the window running on " << where << " refused the address\n";
        return 1;
    }
    AppState state;
    state.feedUrl = url;
    printAddress(out, state);
    err << "pellory-cli: handed to the window running on " << where
        << ", which fetches from it now and writes it at its next save\n";
    return 0;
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
    const std::string url = options.action == FeedUrlOptions::Action::set ? options.url : "";
    if (windowHolds(lock))
        return handToWindow(path, lock, url, out, err);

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
    const std::string after = withFeedUrl(before, url);
    // Read back by the loader's own reader: the address said here is the one the window uses.
    if (IniStore::fromText(after).find(kConfigSection, kFeedUrlKey).value_or("") != url) {
        err << "pellory-cli: cannot set the address in " << textField(path)
            << ": the window would not read it there; the file was left as it was\n";
        return 1;
    }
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
