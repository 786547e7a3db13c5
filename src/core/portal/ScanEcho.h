#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/portal/TextEdit.h"
#include "core/portal/TextEditor.h"

namespace postwick::portal {

// Where the keys of a burst landed: for each key that reached an editor, the place of its
// characters in that editor's text and what they replaced there (a selection typed over),
// followed through every later change there (typing before it, Backspace, Delete, a replaced
// selection), so that a scan takes back exactly its own characters, gives back the clerk's text
// they replaced (never characters of its own, even where a key typed over earlier keys) and
// leaves everything the clerk typed around them.
class ScanEcho final {
public:
    ScanEcho() = default;
    ScanEcho(const ScanEcho&) = delete;
    ScanEcho& operator=(const ScanEcho&) = delete;

    // The key typing `characters`, `offset` bytes into the burst, is on its way into `editor`:
    // the next change there that adds exactly those characters is that key.
    void expect(const std::shared_ptr<TextEditor>& editor, const std::string& characters, std::size_t offset);
    // Keys expected and not arrived never will (the editor refused them).
    void stopExpecting();
    // Keys before `offset` bytes into the burst are no longer part of it.
    void forgetBefore(std::size_t offset);
    // Takes every key that landed out of its editor, the text it replaced back in, then forgets
    // them all.
    void takeBack();
    // Forgets every key and stops watching.
    void clear();

private:
    // The characters of one key, at `begin` bytes into its editor's text, and the text they
    // replaced, which goes back in before them. With no characters left, it marks where that text goes.
    struct Landing {
        std::size_t begin;
        std::string characters;
        std::size_t offset;
        std::string replaced;
    };
    struct Watched {
        std::shared_ptr<TextEditor> editor;
        std::shared_ptr<void> subscription;
        std::vector<Landing> landings;
    };
    struct Expected {
        Watched* watched;
        std::string characters;
        std::size_t offset;
    };

    // An earlier key's characters [begin, end) that a later key of the burst typed over, and
    // the text that earlier key had replaced.
    struct Overrun {
        std::size_t begin;
        std::size_t end;
        std::string replaced;
    };

    Watched& watch(const std::shared_ptr<TextEditor>& editor);
    void onEdit(Watched& watched, const TextEdit& edit);
    // What `edit` removed that was the clerk's: its text without the keys' characters, with the
    // text those keys had replaced back in their places.
    [[nodiscard]] static std::string clerksText(const TextEdit& edit, std::vector<Overrun> overrun);

    // Each editor's entry stays where it is while it is watched: its callback holds it.
    std::vector<std::unique_ptr<Watched>> m_watched;
    std::vector<Expected> m_expected;
    std::size_t m_forgottenBefore = 0;
};

} // namespace postwick::portal
