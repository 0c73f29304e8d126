/*
 * Tests how notes move between a NotesList and an editor. storeNote takes the editor's bytes, or a
 * given buffer when one is passed, and stores them under a day: it replaces that day's entry in
 * place, appends a new one, or removes the entry when the text is empty. loadNote imports a day's
 * stored text into the editor and leaves the editor untouched when the day has no entry. The
 * helper changeDay replays the program's day change in the order store, clear, switch, load.
 */
#include "model/notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellory {
namespace {

// Stands in for the real editor. Its text is the public content string, and imports counts loads,
// so a test can tell a load that ran from one that left the text alone.
class FakeEditor : public NoteEditor {
public:
    std::string content;
    int imports = 0;

    bool isEmpty() const override { return content.empty(); }
    std::string exportBytes() const override { return content; }
    void importBytes(std::string_view bytes) override {
        content.assign(bytes);
        ++imports;
    }
};

// Day n after 1899-12-30.
Day d(int n) {
    return kDayZero + std::chrono::days{n};
}

// The day change: store the editor under the day shown, empty it, load the new day.
void changeDay(NotesList& notes, FakeEditor& editor, Day& shown, Day next) {
    storeNote(notes, editor, nullptr, shown);
    // The clear is needed because loadNote leaves the editor alone for a day without an entry;
    // without it, the previous day's text would stay shown.
    editor.content.clear();
    shown = next;
    loadNote(notes, editor, shown);
}

std::vector<std::pair<int, std::string>> entries(const NotesList& notes) {
    std::vector<std::pair<int, std::string>> out;
    // Turns each date into a count of days since kDayZero, so expectations read as plain numbers:
    // d(100) gives 100.
    for (const auto& n : notes)
        out.emplace_back((n.date - kDayZero).count(), n.text);
    return out;
}

using Entries = std::vector<std::pair<int, std::string>>;

TEST(Notes, StoreReplaceInPlaceAndRemoveKeepTheOrder) {
    NotesList notes;
    FakeEditor editor;
    Day shown = d(100);

    editor.content = "first";
    changeDay(notes, editor, shown, d(101));
    editor.content = "second";
    changeDay(notes, editor, shown, d(102));
    editor.content = "third\r\nline";
    changeDay(notes, editor, shown, d(100));
    EXPECT_EQ(entries(notes), (Entries{{100, "first"}, {101, "second"}, {102, "third\r\nline"}}));
    // The editor shows "first" again because changeDay loaded day 100's stored entry.
    EXPECT_EQ(editor.content, "first");

    // A changed text replaces the entry where it stands.
    editor.content = "first, edited";
    changeDay(notes, editor, shown, d(101));
    EXPECT_EQ(entries(notes),
              (Entries{{100, "first, edited"}, {101, "second"}, {102, "third\r\nline"}}));

    // Emptying the editor removes the day; the others keep their order.
    editor.content.clear();
    changeDay(notes, editor, shown, d(101));
    EXPECT_EQ(entries(notes), (Entries{{100, "first, edited"}, {102, "third\r\nline"}}));
    EXPECT_EQ(editor.content, "");

    // Storing nothing for a day without an entry changes nothing.
    changeDay(notes, editor, shown, d(103));
    EXPECT_EQ(notes.size(), 2u);
}

TEST(Notes, ABlankOrALineBreakIsANote) {
    for (const std::string text : {" ", "\r\n"}) {
        NotesList notes;
        FakeEditor editor;
        editor.content = text;
        storeNote(notes, editor, nullptr, d(5));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].text, text);
    }
}

TEST(Notes, AGivenBufferWinsOverTheEditorAndAnEmptyOneRemoves) {
    NotesList notes;
    FakeEditor editor;
    editor.content = "editor text";

    const std::string fromFile = "from file";
    storeNote(notes, editor, &fromFile, d(7));
    EXPECT_EQ(entries(notes), (Entries{{7, "from file"}}));

    // Two notes for one day in the file: one entry, at the first's place, with the second text.
    const std::string other = "other";
    const std::string again = "again";
    storeNote(notes, editor, &other, d(8));
    storeNote(notes, editor, &again, d(7));
    EXPECT_EQ(entries(notes), (Entries{{7, "again"}, {8, "other"}}));

    const std::string empty;
    storeNote(notes, editor, &empty, d(7));
    EXPECT_EQ(entries(notes), (Entries{{8, "other"}}));
    storeNote(notes, editor, &empty, d(9)); // no entry: nothing happens
    EXPECT_EQ(notes.size(), 1u);
}

TEST(Notes, EntriesAreFoundByTheirDay) {
    // The list is built directly from day and text pairs, without going through storeNote.
    NotesList notes{{d(45000), "old"}};
    FakeEditor editor;
    loadNote(notes, editor, d(45000));
    EXPECT_EQ(editor.content, "old");

    editor.content = "new";
    storeNote(notes, editor, nullptr, d(45000));
    EXPECT_EQ(entries(notes), (Entries{{45000, "new"}}));
}

TEST(Notes, LoadShowsTheWholeTextEveryTimeAndLeavesTheEditorAloneOtherwise) {
    NotesList notes{{d(10), "a\r\nb"}};
    FakeEditor editor;
    loadNote(notes, editor, d(10));
    loadNote(notes, editor, d(10));
    EXPECT_EQ(editor.content, "a\r\nb");
    // Both loads import, even though the text did not change between them.
    EXPECT_EQ(editor.imports, 2);

    editor.content = "untouched";
    // Day 11 has no entry, so there is no import and the content stays.
    loadNote(notes, editor, d(11));
    EXPECT_EQ(editor.content, "untouched");
    EXPECT_EQ(editor.imports, 2);
}

} // namespace
} // namespace pellory
