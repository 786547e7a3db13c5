#include "core/platform/MemorySettings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace postwick::platform {
namespace {

TEST(MemorySettingsTest, Observers_RemovedByEarlierObserver_NotCalledAfterwards)
{
    MemorySettings settings;
    std::vector<std::string> heard;
    Settings::ObserverId second = 0;
    // The first observer closes what owns the second, which removes its observer on the way.
    settings.addObserver([&](const std::string&) {
        heard.emplace_back("first");
        settings.removeObserver(second);
    });
    second = settings.addObserver([&](const std::string&) { heard.emplace_back("second"); });

    settings.setValue("printer.rotate180", true);
    EXPECT_EQ(heard, std::vector<std::string>{"first"});
}

} // namespace
} // namespace postwick::platform
