#pragma once
// One plain-text note per day.

#include "model/datetime.h"

#include <string>
#include <string_view>
#include <vector>

namespace pellory {

// What the store needs of the note editor. Bytes are the note's UTF-8 text with CR LF breaks.
class NoteEditor {
public:
    virtual ~NoteEditor() = default;
    // True only when the editor holds no character at all.
    virtual bool isEmpty() const = 0;
    virtual std::string exportBytes() const = 0;
    // Replaces the whole content; CR LF, CR and LF each count as one line break.
    virtual void importBytes(std::string_view bytes) = 0;
};

struct Note {
    Day date = kDayZero;
    std::string text; // never empty while stored
    bool operator==(const Note&) const = default;
};

// In order of creation; never sorted.
using NotesList = std::vector<Note>;

// Stores (or removes) the note of `day`: from `source` when given, else from the editor.
// An empty source, or no source and an empty editor, removes the day's entry.
void storeNote(NotesList& notes, const NoteEditor& editor, const std::string* source, Day day);
// Loads the day's note into the editor; does nothing when the day has none.
void loadNote(const NotesList& notes, NoteEditor& editor, Day day);

} // namespace pellory
