/*
 * Feeds PropertyListGuard::check a table of binary and XML property lists built in place, each
 * with its own value and text limits and a depth limit of 64, and expects one verdict per case.
 * Binary inputs come from the support helpers plus binaryLeaf, which writes one string or data
 * object. XML inputs come from nestedXml or from literal text. Many cases come in pairs, one at a
 * limit and one just past it, so a change in how the guard counts shared objects, UTF-16 text or
 * comments moves a verdict.
 */
#include "core/stores/PropertyListGuard.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/BinaryPlist.h"

namespace postwick::stores {
namespace {

using Verdict = PropertyListGuard::Verdict;
using test::binaryPlist;
using test::doublingPlist;
using test::nestedPlist;

// Wraps a string leaf in depth arrays inside a plist root, inserting between after each opening
// array tag. Depth 2 gives two arrays and one string, the three values the "values at the limit"
// case allows, and depth 63 counts as 64 levels against the depth limit.
std::string nestedXml(std::size_t depth, std::string_view between = "")
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      "\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">";
    for (std::size_t i = 0; i < depth; ++i) {
        xml += "<array>";
        xml += between;
    }
    xml += "<string>x</string>";
    // Closes exactly as many arrays as the first loop opened, so only text inserted through
    // between can change the nesting.
    for (std::size_t i = 0; i < depth; ++i) {
        xml += "</array>";
    }
    return xml + "</plist>\n";
}

// A string or data object as a binary list encodes it: the marker, then the length.
std::string binaryLeaf(unsigned marker, std::size_t length, char fill)
{
    // The low four bits hold the length when it is under 15; otherwise they are all set and the
    // length follows. For marker 0x50 and length 20 the first byte is 0x5F, then 0x13, then 20 in
    // eight big-endian bytes, then 20 fill bytes.
    std::string bytes(1, static_cast<char>(marker | (length < 15 ? length : 0x0F)));
    if (length >= 15) {
        bytes += '\x13';
        bytes += test::bigEndian(length, 8);
    }
    // Marker 0x60 takes two bytes per unit, so binaryLeaf(0x60, 10, 'x') writes 20 fill bytes; the
    // guard counts those 10 units as up to 30 bytes, and two references give the 60 the "utf-16 at
    // the limit" case allows.
    return bytes + std::string(marker == 0x60 ? 2 * length : length, fill);
}

TEST(PropertyListGuardTest, Check_Table)
{
    // A comment of over 100 characters that holds three array closes; the 65-array case stays
    // TooDeep only if the guard skips them.
    const std::string hiddenCloses = "<!-- " + std::string(100, ' ') + "</array></array></array> -->";
    // Object 0 lists 999 references to object 1, and object 1 lists 999 references to the string.
    // That makes 1 + 999 + 999 × 999 = 999,001 values, under the million-value limit, while
    // 998,001 copies of 1,000 bytes pass the 32 MiB text limit.
    const std::vector<std::uint64_t> toNext(999, 1);
    const std::vector<std::uint64_t> toLeaf(999, 2);
    // One row per case: a label for the failure message, the input bytes, the value and text
    // limits passed to check, and the expected verdict.
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t maxNodes;
        std::uint64_t maxText;
        Verdict expected;
    } cases[] = {
        // Each object refers to the next one twice: 2^34 - 1 values from 174 bytes.
        {"doubling, 33 levels", doublingPlist(33), 1'000'000, 1'000'000, Verdict::TooManyNodes},
        // A shared object counts each time it is reached: 2^11 - 1 values.
        {"doubling, 10 levels, at the limit", doublingPlist(10), 2047, 1'000'000, Verdict::Fits},
        {"doubling, 10 levels, one past", doublingPlist(10), 2046, 1'000'000, Verdict::TooManyNodes},
        {"64 levels", nestedPlist(63), 1'000'000, 1'000'000, Verdict::Fits}, // 63 arrays around a leaf
        {"65 levels", nestedPlist(64), 1'000'000, 1'000'000, Verdict::TooDeep},
        {"50,000 levels", nestedPlist(50'000), 1'000'000, 1'000'000, Verdict::TooDeep},
        {"refers to itself", binaryPlist({{1}, {0}}, ""), 1'000'000, 1'000'000, Verdict::Unreadable},
        {"reference past the table", binaryPlist({{5}}, "\x08"), 1'000'000, 1'000'000, Verdict::Unreadable},
        {"trailer only", std::string("bplist00") + std::string(32, '\0'), 1'000'000, 1'000'000, Verdict::Unreadable},
        // 999 references to 999 references to one 1,000-byte string: a million values under
        // the value limit, but a gigabyte of text once each reference has its copy.
        {"shared string, a gigabyte of copies", binaryPlist({toNext, toLeaf}, binaryLeaf(0x50, 1000, 'x')), 1'000'000,
         32 * 1024 * 1024, Verdict::TooMuchText},
        // A shared string's bytes count for each reference: 3 × 20.
        {"string at the limit", binaryPlist({{1, 1, 1}}, binaryLeaf(0x50, 20, 'x')), 1'000'000, 60, Verdict::Fits},
        {"string one past", binaryPlist({{1, 1, 1}}, binaryLeaf(0x50, 20, 'x')), 1'000'000, 59, Verdict::TooMuchText},
        {"data one past", binaryPlist({{1, 1}}, binaryLeaf(0x40, 20, 'x')), 1'000'000, 39, Verdict::TooMuchText},
        // A UTF-16 unit may take three bytes of UTF-8.
        {"utf-16 at the limit", binaryPlist({{1, 1}}, binaryLeaf(0x60, 10, 'x')), 1'000'000, 60, Verdict::Fits},
        {"utf-16 one past", binaryPlist({{1, 1}}, binaryLeaf(0x60, 10, 'x')), 1'000'000, 59, Verdict::TooMuchText},
        {"length beyond any budget", binaryPlist({{1}}, "\x5F\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), 1'000'000,
         1'000'000, Verdict::TooMuchText},
        {"xml, 64 levels", nestedXml(63), 1'000'000, 1'000'000, Verdict::Fits},
        {"xml, 65 levels", nestedXml(64), 1'000'000, 1'000'000, Verdict::TooDeep},
        // Closing tags inside comments close nothing.
        {"xml, comments between", nestedXml(3, hiddenCloses), 1'000'000, 1'000'000, Verdict::Fits},
        {"xml, closes hidden in comments", nestedXml(65, hiddenCloses), 1'000'000, 1'000'000, Verdict::TooDeep},
        {"xml, values at the limit", nestedXml(2), 3, 1'000'000, Verdict::Fits},
        {"xml, values one past", nestedXml(3), 3, 1'000'000, Verdict::TooManyNodes},
        {"xml, text at the limit", "<plist><array><key>ab</key><string>cde</string></array></plist>", 1'000'000, 5,
         Verdict::Fits},
        {"xml, text one past", "<plist><array><key>ab</key><string>cde</string></array></plist>", 1'000'000, 4,
         Verdict::TooMuchText},
        {"xml, unknown element", "<plist><array><blob/></array></plist>", 1'000'000, 1'000'000, Verdict::Unreadable},
        {"xml, unclosed", "<plist><array>", 1'000'000, 1'000'000, Verdict::Unreadable},
        {"xml, text between elements", "<plist>x<array/></plist>", 1'000'000, 1'000'000, Verdict::Unreadable},
    };
    // Every case shares maxDepth 64, and the label is streamed into the failure so a failing row
    // names itself.
    for (const auto& c : cases) {
        EXPECT_EQ(
            PropertyListGuard::check(c.bytes, {.maxNodes = c.maxNodes, .maxTextBytes = c.maxText, .maxDepth = 64}),
            c.expected)
            << c.what;
    }
    // Confirms the 174-byte size that the first case's comment states for doublingPlist(33).
    EXPECT_EQ(doublingPlist(33).size(), 174U);
}

} // namespace
} // namespace postwick::stores
