#include "core/portal/TextEdit.h"

#include <ostream>

#include <gtest/gtest.h>

namespace postwick::portal {

void PrintTo(const TextEdit& edit, std::ostream* out)
{
    *out << "{" << edit.position << ", " << edit.removed << ", \"" << edit.added << "\"}";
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
    };
    const Case cases[] = {
        {"typed into a run of the same letter", "aa", "aaa", 2, {1, 0, "a"}},
        {"typed at the start", "Coins", "aCoins", 1, {0, 0, "a"}},
        {"Backspace in a run", "abbb", "abb", 2, {2, 1, ""}},
        {"Delete in a run", "abbb", "abb", 1, {1, 1, ""}},
        {"a selection typed over", "Ann Smith", "Ann h", 5, {4, 5, "h"}},
        // Set from outside, the cursor somewhere else: the narrowest change.
        {"text replaced, cursor elsewhere", "Ann Smith", "Ann Smyth", 0, {6, 1, "y"}},
        // Never half a code point: é and è share their first byte.
        {"one accented letter for another", "caf\xC3\xA9", "caf\xC3\xA8", 5, {3, 2, "\xC3\xA8"}},
        // é and ũ share their last byte.
        {"a letter for one ending alike, cursor elsewhere", "caf\xC3\xA9s", "caf\xC5\xA9s", 0, {3, 2, "\xC5\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextEdit::between(c.before, c.after, c.cursor), c.edit);
    }
}

} // namespace
} // namespace postwick::portal
