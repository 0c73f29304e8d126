/*
 * Keeps each day's note as UTF-8 bytes in a list searched front to back. storeNote takes the text
 * from the given source or from the editor, and then replaces, appends or erases the day's entry.
 * loadNote copies the stored bytes into the editor.
 */
#include "model/notes.h"

namespace pellory {

namespace {

// The first entry whose day is `day`; notes.size() when there is none.
std::size_t findNote(const NotesList& notes, Day day) {
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (notes[i].date == day)
            return i;
    return notes.size();
}

} // namespace

void storeNote(NotesList& notes, const NoteEditor& editor, const std::string* source, Day day) {
    // One index serves both paths: erasing an existing entry, and telling an update from an append
    // (at equals notes.size()).
    const std::size_t at = findNote(notes, day);

    std::string bytes;
    bool store = false;
    if (source) {
        store = !source->empty();
        if (store)
            bytes = *source;
    } else if (!editor.isEmpty()) {
        store = true;
        bytes = editor.exportBytes();
    }

    if (!store) {
        if (at < notes.size())
            notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(at));
        return;
    }
    // A new day goes at the end, which keeps creation order; the old size is then the index of the
    // new entry, so `at` stays valid.
    if (at == notes.size())
        notes.emplace_back();
    Note& note = notes[at];
    note.date = day;
    note.text = std::move(bytes);
}

void loadNote(const NotesList& notes, NoteEditor& editor, Day day) {
    const std::size_t at = findNote(notes, day);
    if (at < notes.size())
        editor.importBytes(notes[at].text);
}

} // namespace pellory
