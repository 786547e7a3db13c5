#include "core/portal/TextEdit.h"

#include <ostream>

#include <gtest/gtest.h>

namespace postwick::portal {

void PrintTo(const TextEdit& edit, std::ostream* out)
{
    *out << "{" << edit.position << ", \"" << edit.removed << "\", \"" << edit.added << "\"}";
}

namespace {

TEST(TextEditTest, Between_TheCursorPlacesWhatTheTextAloneCannot)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        std::size_t cursor;
        TextEdit edit;
        // The selection `before` had.
        TextEdit::Selection selection{};
    };
    const Case cases[] = {
        {"typed into a run of the same letter", "aa", "aaa", 2, {1, "", "a"}},
        {"typed at the start", "Coins", "aCoins", 1, {0, "", "a"}},
        {"Backspace in a run", "abbb", "abb", 2, {2, "b", ""}},
        {"Delete in a run", "abbb", "abb", 1, {1, "b", ""}},
        {"a selection typed over", "Ann Smith", "Ann h", 5, {4, "Smith", "h"}},
        // Set from outside, the cursor somewhere else: the narrowest change.
        {"text replaced, cursor elsewhere", "Ann Smith", "Ann Smyth", 0, {6, "i", "y"}},
        // Never half a code point: é and è share their first byte.
        {"one accented letter for another", "caf\xC3\xA9", "caf\xC3\xA8", 5, {3, "\xC3\xA9", "\xC3\xA8"}},
        // é and ũ share their last byte.
        {"a letter for one ending alike, cursor elsewhere",
         "caf\xC3\xA9s",
         "caf\xC5\xA9s",
         0,
         {3, "\xC3\xA9", "\xC5\xA9"}},
        // A selection typed over goes whole, whatever letters it shares with what replaced it.
        {"a whole selection typed over", "Ann Smith", "h", 1, {0, "Ann Smith", "h"}, {0, 9}},
        {"a selection typed over by its first letter", "hello", "h", 1, {0, "hello", "h"}, {0, 5}},
        {"a selection typed over by its last letter", "Ann Smith", "Ann h", 5, {4, "Smith", "h"}, {4, 9}},
        {"a selection in a run typed over", "aaaa", "aaa", 2, {1, "aa", "a"}, {1, 3}},
        {"a selection deleted", "Ann Smith", "Ann ", 4, {4, "Smith", ""}, {4, 9}},
        // A change the selection cannot have made is placed as if there were none.
        {"text set from outside while a selection stood", "Ann Smith", "Ann Smyth", 0, {6, "i", "y"}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextEdit::between(c.before, c.after, c.cursor, c.selection), c.edit);
    }
}

} // namespace
} // namespace postwick::portal
