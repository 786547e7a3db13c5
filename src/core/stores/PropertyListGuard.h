#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace postwick::stores {

// Measures what a property list (XML or binary) would grow to before libplist parses it:
// libplist expands every shared reference of a binary list anew (copying its text each time),
// takes time quadratic in the nesting of a binary list and frees deep trees by recursion.
// Linear in the size of the bytes.
class PropertyListGuard final {
public:
    enum class Verdict {
        Fits,
        TooManyNodes, // more values than allowed, a shared one counted each time it is reached
        TooMuchText,  // more bytes of strings, keys and data than allowed, counted the same way
        TooDeep,      // arrays and dictionaries nested deeper than allowed
        Unreadable,   // not a property list this check can follow (a binary list that refers to itself)
    };

    struct Limits {
        std::uint64_t maxNodes = 0;
        std::uint64_t maxTextBytes = 0; // as libplist holds them: UTF-8, data decoded
        std::size_t maxDepth = 0;
    };

    [[nodiscard]] static Verdict check(std::string_view bytes, const Limits& limits);
};

} // namespace postwick::stores
