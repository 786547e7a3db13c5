#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace postwick::portal {

// One change of an editor's text, in bytes of its UTF-8 form: the bytes `removed` at `position`
// gave way to `added`.
struct TextEdit {
    std::size_t position = 0;
    std::string removed;
    std::string added;

    // A stretch of an editor's text, [first, second) in bytes; empty when they are equal.
    using Selection = std::pair<std::size_t, std::size_t>;

    // The change that turned `before` into `after`. The text alone cannot always tell where it
    // was (a letter typed into a run of the same letter); the cursor can, as typing and deleting
    // leave it at the end of what was added, and so can the selection `before` had: typing over
    // it replaces it whole, whatever letters the two share. A change neither places is taken at
    // its narrowest. Never splits a code point.
    [[nodiscard]] static TextEdit between(std::string_view before, std::string_view after, std::size_t cursor,
                                          Selection selection = {});

    [[nodiscard]] bool changes() const noexcept { return !removed.empty() || !added.empty(); }
    bool operator==(const TextEdit&) const = default;
};

} // namespace postwick::portal
