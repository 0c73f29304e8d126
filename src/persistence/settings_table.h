#pragma once
// The "Config" section read into the state and written from it by the table of settings
// (model/settings.h), and the mark by which autosave sees a change of what a save writes.

#include "model/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellory {

class IniStore;
struct LocaleFormats;

// Every key into `state`, a key missing or unreadable giving its default; LastUpdate read with
// `fileFormats`, the formats the file's dates were written in.
void readConfig(const IniStore& ini, AppState& state, const LocaleFormats& fileFormats);
// The keys a save writes, in the table's order; dates with `formats`, which DateFormats records.
void writeConfig(IniStore& ini, const AppState& state, const LocaleFormats& formats);

// One key's value in a state, of the key's form; none for DateFormats.
using SettingValue = std::variant<std::monostate, std::int32_t, bool, std::string, LocalTime,
                                  std::optional<std::int32_t>>;

// What a save of the state depends on, taken from the table, so that a key added there is seen
// too: the value of every key a save writes, the feed address once it was chosen (a save writes
// it then), how many events are cached, and `noteEdits`, the caller's count of note edits (no
// copy of the notes is kept to compare). Two states with equal marks save the same file.
struct SaveMark {
    std::vector<SettingValue> settings;
    std::optional<std::string> chosenFeedUrl;
    std::size_t events = 0;
    std::uint64_t noteEdits = 0;
    bool operator==(const SaveMark&) const = default;
};
SaveMark saveMark(const AppState& state, std::uint64_t noteEdits);

} // namespace pellory
