#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace postwick::test {

// Big-endian bytes of value, `width` wide.
inline std::string bigEndian(std::uint64_t value, std::size_t width)
{
    std::string bytes(width, '\0');
    for (std::size_t i = 0; i < width; ++i) {
        bytes[width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
    return bytes;
}

inline std::size_t widthFor(std::uint64_t value)
{
    return value < 0x100 ? 1 : value < 0x10000 ? 2 : value < 0x100000000 ? 4 : 8;
}

// A binary property list written by hand: objects 0… are arrays holding the given object
// references, then the leaf (its encoded bytes) when not empty; the root is object 0.
inline std::string binaryPlist(const std::vector<std::vector<std::uint64_t>>& arrays, std::string_view leaf)
{
    const std::uint64_t count = arrays.size() + (leaf.empty() ? 0 : 1);
    const std::size_t refSize = widthFor(count);
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& refs : arrays) {
        offsets.push_back(bytes.size());
        if (refs.size() < 15) {
            bytes += static_cast<char>(0xA0 | refs.size());
        }
        else {
            bytes += static_cast<char>(0xAF);
            bytes += static_cast<char>(0x13);
            bytes += bigEndian(refs.size(), 8);
        }
        for (const std::uint64_t ref : refs) {
            bytes += bigEndian(ref, refSize);
        }
    }
    if (!leaf.empty()) {
        offsets.push_back(bytes.size());
        bytes += leaf;
    }
    const std::uint64_t table = bytes.size();
    const std::size_t offsetSize = widthFor(table);
    for (const std::uint64_t offset : offsets) {
        bytes += bigEndian(offset, offsetSize);
    }
    bytes += std::string(6, '\0');
    bytes += static_cast<char>(offsetSize);
    bytes += static_cast<char>(refSize);
    bytes += bigEndian(count, 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return bytes;
}

// `levels` arrays, each holding the next object twice, over a false: 2^(levels + 1) - 1 values
// once every reference is expanded.
inline std::string doublingPlist(std::size_t levels)
{
    std::vector<std::vector<std::uint64_t>> arrays;
    for (std::uint64_t i = 0; i < levels; ++i) {
        arrays.push_back({i + 1, i + 1});
    }
    return binaryPlist(arrays, "\x08");
}

// `levels` arrays, each holding the next, around a false: levels + 1 deep.
inline std::string nestedPlist(std::size_t levels)
{
    std::vector<std::vector<std::uint64_t>> arrays;
    for (std::uint64_t i = 0; i < levels; ++i) {
        arrays.push_back({i + 1});
    }
    return binaryPlist(arrays, "\x08");
}

} // namespace postwick::test
