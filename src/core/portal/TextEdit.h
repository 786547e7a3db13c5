#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace postwick::portal {

// One change of an editor's text, in bytes of its UTF-8 form: `removed` bytes at `position`
// gave way to `added`.
struct TextEdit {
    std::size_t position = 0;
    std::size_t removed = 0;
    std::string added;

    // The change that turned `before` into `after`. The text alone cannot always tell where it
    // was (a letter typed into a run of the same letter); the cursor can, as typing and deleting
    // leave it at the end of what was added. A change the cursor does not end is taken at its
    // narrowest. Never splits a code point.
    [[nodiscard]] static TextEdit between(std::string_view before, std::string_view after, std::size_t cursor);

    [[nodiscard]] bool changes() const noexcept { return removed > 0 || !added.empty(); }
    bool operator==(const TextEdit&) const = default;
};

} // namespace postwick::portal
