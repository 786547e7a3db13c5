#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

// The marker byte of an object of `kind` (0xA0 array, 0xD0 dictionary, 0x50 ASCII string)
// holding `size` items, followed by the size itself when it does not fit in the marker.
inline std::string objectHeader(unsigned char kind, std::uint64_t size)
{
    if (size < 15) {
        return std::string(1, static_cast<char>(kind | size));
    }
    return std::string{static_cast<char>(kind | 0x0F), static_cast<char>(0x13)} + bigEndian(size, 8);
}

// A binary property list written by hand from its objects, already encoded; the root is
// object 0. Objects refer to each other by index, `refSize` bytes wide.
inline std::string binaryPlistOf(const std::vector<std::string>& objects, std::size_t refSize)
{
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    const std::uint64_t table = bytes.size();
    const std::size_t offsetSize = widthFor(table);
    for (const std::uint64_t offset : offsets) {
        bytes += bigEndian(offset, offsetSize);
    }
    bytes += std::string(6, '\0');
    bytes += static_cast<char>(offsetSize);
    bytes += static_cast<char>(refSize);
    bytes += bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return bytes;
}

// A binary property list of objects 0… as arrays holding the given object references, then
// the leaf (its encoded bytes) when not empty; the root is object 0.
inline std::string binaryPlist(const std::vector<std::vector<std::uint64_t>>& arrays, std::string_view leaf)
{
    const std::size_t refSize = widthFor(arrays.size() + (leaf.empty() ? 0 : 1));
    std::vector<std::string> objects;
    for (const auto& refs : arrays) {
        std::string array = objectHeader(0xA0, refs.size());
        for (const std::uint64_t ref : refs) {
            array += bigEndian(ref, refSize);
        }
        objects.push_back(std::move(array));
    }
    if (!leaf.empty()) {
        objects.emplace_back(leaf);
    }
    return binaryPlistOf(objects, refSize);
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
