#pragma once

#include <cstddef>

namespace postwick::shipping {

// Mixes one field's hash into a record's running hash (order matters).
inline void hashCombine(std::size_t& seed, std::size_t value) noexcept
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace postwick::shipping
