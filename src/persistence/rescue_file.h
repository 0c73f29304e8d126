#pragma once
// Where the state goes when the settings file cannot be written and the program must end anyway:
// a file of the same form in the user's state directory, readable by the user alone, so that
// nothing typed is lost with the process.

#include "model/app_state.h"
#include "model/locale_formats.h"

#include <ctime>
#include <optional>
#include <string>

namespace pellory {

// The environment the rescue directory is found from (the process's, or fixed in tests).
struct RescuePlaces {
    std::string stateHome;  // $XDG_STATE_HOME
    std::string home;       // $HOME
    std::string runtimeDir; // $XDG_RUNTIME_DIR
    static RescuePlaces fromEnvironment();
};

// Writes `state` as a settings file named after the settings file and `when`
// ("Pellory.ini.20261214-094500") into $XDG_STATE_HOME/pellory (by default
// ~/.local/state/pellory), or when that fails into $XDG_RUNTIME_DIR, with mode 0600: the bytes
// a save of `state` over the file as last read or written would give, keys and sections the
// program does not write included. The settings file itself is not touched. `previous`, when
// given, is replaced instead (a refresh of the same rescue), atomically: a kill or a full disk
// leaves the old rescue copy or the new one, and a failed write leaves no file. Returns the path,
// or nullopt with `error` saying why every place failed.
std::optional<std::string> writeRescueFile(const AppState& state, const LocaleFormats& formats,
                                           const RescuePlaces& places, std::time_t when,
                                           const std::string& previous, std::string& error);

} // namespace pellory
