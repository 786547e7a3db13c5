/*
 * Reads the packaged udev rule file and checks its shape. The number in front of the name must be
 * below 73. Each line other than blanks and comments must be exactly one fixed rule around a
 * four-digit lowercase hexadecimal vendor ID, and the vendor IDs must be exactly the expected set.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// POSTWICK_SOURCE_DIR must be defined at compile time as the source tree's root.
const std::filesystem::path ruleFile =
    std::filesystem::path(POSTWICK_SOURCE_DIR) / "packaging" / "udev" / "70-postwick-scale.rules";

TEST(UdevRuleTest, RuleFile_SortsBeforeSeatLateAndTagsEachScaleVendorForTheSeat)
{
    // "uaccess" is applied by 73-seat-late.rules: a tag set later is ignored.
    const std::string name = ruleFile.filename().string();
    // The digits before the first "-": "70-postwick-scale.rules" gives 70, which is below 73.
    EXPECT_LT(std::stoi(name.substr(0, name.find('-'))), 73);

    std::ifstream in(ruleFile);
    ASSERT_TRUE(in) << ruleFile;
    const std::string head = R"(SUBSYSTEM=="hidraw", ATTRS{idVendor}==")";
    const std::string tail = R"(", TAG+="uaccess")";
    const auto lowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    std::set<std::string> vendors;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Checked first and fatal, so the substr below always reads the four characters between
        // the fixed head and tail.
        ASSERT_EQ(line.size(), head.size() + 4 + tail.size()) << line;
        const std::string vendor = line.substr(head.size(), 4);
        EXPECT_TRUE(line.starts_with(head) && line.ends_with(tail)) << line;
        EXPECT_TRUE(std::all_of(vendor.begin(), vendor.end(), lowerHex)) << line;
        vendors.insert(vendor);
    }
    // A vendor listed twice collapses in the set, so the count alone does not catch duplicates.
    EXPECT_EQ(vendors, (std::set<std::string>{"0922", "0eb8", "0b67", "1446"}));
}

} // namespace
