#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/shipping/HashCombine.h"
#include "core/text/Unicode.h"

namespace postwick::shipping {

// Records made of text fields compare and hash field by field in canonical (NFC) form,
// so two spellings of the same text are one value.
template <std::size_t N>
using TextFields = std::array<const std::string*, N>;

template <std::size_t N>
[[nodiscard]] bool canonicalEquals(const TextFields<N>& a, const TextFields<N>& b)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (!text::canonicalEquals(*a[i], *b[i])) {
            return false;
        }
    }
    return true;
}

template <std::size_t N>
[[nodiscard]] std::size_t canonicalHash(const TextFields<N>& fields)
{
    std::size_t seed = 0;
    for (const std::string* field : fields) {
        hashCombine(seed, text::canonicalHash(*field));
    }
    return seed;
}

} // namespace postwick::shipping
