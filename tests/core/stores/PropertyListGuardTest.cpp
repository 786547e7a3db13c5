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
    for (std::size_t i = 0; i < depth; ++i) {
        xml += "</array>";
    }
    return xml + "</plist>\n";
}

TEST(PropertyListGuardTest, Check_Table)
{
    const std::string hiddenCloses = "<!-- " + std::string(100, ' ') + "</array></array></array> -->";
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t maxNodes;
        Verdict expected;
    } cases[] = {
        // Each object refers to the next one twice: 2^34 - 1 values from 174 bytes.
        {"doubling, 33 levels", doublingPlist(33), 1'000'000, Verdict::TooManyNodes},
        // A shared object counts each time it is reached: 2^11 - 1 values.
        {"doubling, 10 levels, at the limit", doublingPlist(10), 2047, Verdict::Fits},
        {"doubling, 10 levels, one past", doublingPlist(10), 2046, Verdict::TooManyNodes},
        {"64 levels", nestedPlist(63), 1'000'000, Verdict::Fits}, // 63 arrays around a leaf
        {"65 levels", nestedPlist(64), 1'000'000, Verdict::TooDeep},
        {"50,000 levels", nestedPlist(50'000), 1'000'000, Verdict::TooDeep},
        {"refers to itself", binaryPlist({{1}, {0}}, ""), 1'000'000, Verdict::Unreadable},
        {"reference past the table", binaryPlist({{5}}, "\x08"), 1'000'000, Verdict::Unreadable},
        {"trailer only", std::string("bplist00") + std::string(32, '\0'), 1'000'000, Verdict::Unreadable},
        {"xml, 64 levels", nestedXml(63), 1'000'000, Verdict::Fits},
        {"xml, 65 levels", nestedXml(64), 1'000'000, Verdict::TooDeep},
        // Closing tags inside comments close nothing.
        {"xml, comments between", nestedXml(3, hiddenCloses), 1'000'000, Verdict::Fits},
        {"xml, closes hidden in comments", nestedXml(65, hiddenCloses), 1'000'000, Verdict::TooDeep},
        {"xml, values at the limit", nestedXml(2), 3, Verdict::Fits},
        {"xml, values one past", nestedXml(3), 3, Verdict::TooManyNodes},
        {"xml, unknown element", "<plist><array><blob/></array></plist>", 1'000'000, Verdict::Unreadable},
        {"xml, unclosed", "<plist><array>", 1'000'000, Verdict::Unreadable},
        {"xml, text between elements", "<plist>x<array/></plist>", 1'000'000, Verdict::Unreadable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PropertyListGuard::check(c.bytes, c.maxNodes, 64), c.expected) << c.what;
    }
    EXPECT_EQ(doublingPlist(33).size(), 174U);
}

} // namespace
} // namespace postwick::stores
