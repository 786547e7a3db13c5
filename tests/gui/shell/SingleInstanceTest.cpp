/*
 * Claims the same data folder twice. The first claim succeeds with no alert; the second, made
 * while the first is held, fails and raises exactly one alert titled "Postwick is already
 * running.".
 */
#include "app/SingleInstance.h"

#include <gtest/gtest.h>

#include "support/RecordingPrompter.h"
#include "support/TemporaryDirectory.h"

namespace postwick::app {
namespace {

TEST(SingleInstance, SecondStartOnTheSameDataFolder_IsRefusedWithItsAlert)
{
    const test::TemporaryDirectory folder;
    test::RecordingPrompter prompter;
    const auto first = SingleInstance::claim(folder.path(), prompter);
    ASSERT_TRUE(first);
    EXPECT_TRUE(prompter.alerts().empty());
    EXPECT_FALSE(SingleInstance::claim(folder.path(), prompter));
    ASSERT_EQ(prompter.alerts().size(), 1U);
    EXPECT_EQ(prompter.alerts().front().title, "Postwick is already running.");
}

} // namespace
} // namespace postwick::app
