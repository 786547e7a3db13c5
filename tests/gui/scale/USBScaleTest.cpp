/*
 * Drives a USB scale model through a fake HID device source and a manually run executor, and
 * checks which property signals it emits and when. Each test sets the fake's device listing or
 * queues raw reports, lets the watcher poll once, then drains the executor. The fixture records
 * every signal name in order, so a test can compare the exact sequence that one round produced.
 */
#include "gui/scale/USBScale.h"

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/CapturingSystemLog.h"
#include "core/platform/ManualExecutor.h"
#include "core/scale/FakeHidDeviceSource.h"

namespace postwick::gui::scale {
namespace {

using postwick::scale::FakeHidDeviceSource;

const std::string path = "/dev/hidraw3";

class USBScaleTest : public ::testing::Test {
protected:
    USBScaleTest()
    {
        // Builds one slot per signal that appends the given name to heard, so the vector keeps the
        // emission order across all five signals.
        const auto note = [this](const char* name) { return [this, name] { heard.emplace_back(name); }; };
        QObject::connect(&scale, &USBScale::connectedChanged, note("connected"));
        QObject::connect(&scale, &USBScale::stableChanged, note("stable"));
        QObject::connect(&scale, &USBScale::ouncesChanged, note("ounces"));
        QObject::connect(&scale, &USBScale::deviceNameChanged, note("deviceName"));
        QObject::connect(&scale, &USBScale::unreadableScalesChanged, note("unreadableScales"));
    }

    // One round of the watcher, then the main queue; the signals it caused.
    std::vector<std::string> round()
    {
        heard.clear();
        scale.watcher().pollOnce();
        executor.runAll();
        return heard;
    }

    platform::ManualExecutor executor;
    platform::CapturingSystemLog log;
    FakeHidDeviceSource source;
    // Declared after the executor, log and source because it is built from references to them.
    USBScale scale{executor, log, source};
    std::vector<std::string> heard;
};

TEST_F(USBScaleTest, Events_ChangePropertiesOnTheMainQueueOnly_OneSignalPerRealChange)
{
    using Signals = std::vector<std::string>;
    EXPECT_EQ(scale.display(), "No scale");

    source.setListing({FakeHidDeviceSource::scale(path, "Dymo M10")});
    source.queueReport(path, {3, 4, 11, 255, 44, 1});
    // Polling alone only queues work: properties and signals must not change until the executor
    // runs, as the next two checks show.
    scale.watcher().pollOnce();
    EXPECT_FALSE(scale.connected());
    EXPECT_TRUE(heard.empty());
    executor.runAll();
    EXPECT_EQ(heard, (Signals{"connected", "deviceName", "stable", "ounces"}));
    EXPECT_TRUE(scale.connected());
    EXPECT_TRUE(scale.stable());
    EXPECT_EQ(scale.ounces(), 30.0);
    EXPECT_EQ(scale.deviceName(), "Dymo M10");
    // 30 oz splits as 16 oz for 1 lb plus 14.0 oz.
    EXPECT_EQ(scale.display(), "1 lb 14.0 oz");

    source.queueReport(path, {3, 4, 11, 255, 44, 1});
    // Repeating the identical report emits nothing, so each signal marks a real change.
    EXPECT_EQ(round(), Signals{});
    source.queueReport(path, {3, 3, 11, 255, 50, 1});
    // A report with different bytes flips only stability while the ounces stay 30.0, and the next
    // report in that same state emits nothing.
    EXPECT_EQ(round(), Signals{"stable"});
    EXPECT_EQ(scale.ounces(), 30.0);
    source.queueReport(path, {3, 3, 11, 255, 60, 1});
    EXPECT_EQ(round(), Signals{});

    source.setListing({});
    // Dropping the device from the listing clears connection, reading and name, but not the stable
    // flag.
    EXPECT_EQ(round(), (Signals{"connected", "ounces", "deviceName"}));
    EXPECT_EQ(scale.deviceName(), "");
    EXPECT_EQ(scale.ounces(), std::nullopt);
    EXPECT_EQ(scale.display(), "No scale");
}

TEST_F(USBScaleTest, Display_ConnectedWithoutReadingAndUnderAGermanLocale)
{
    // Takes the locale from the environment for the whole process; the assertion below stops the
    // test unless it is a German one, where the decimal separator would be a comma.
    std::setlocale(LC_ALL, "");
    ASSERT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)).rfind("de_DE", 0), 0U);

    source.setListing({FakeHidDeviceSource::scale(path)});
    round();
    EXPECT_EQ(scale.deviceName(), "USB Scale");
    // Connected with no report yet shows a dash instead of a weight.
    EXPECT_EQ(scale.display(), "—");

    source.queueReport(path, {3, 4, 2, 0, 232, 3});
    round();
    // Under that locale the display still writes 3.3 with a point.
    EXPECT_EQ(scale.display(), "2 lb 3.3 oz");
}

TEST_F(USBScaleTest, UnreadableScales_ListedWhileTheScaleCannotBeOpened)
{
    source.setListing({FakeHidDeviceSource::scale(path)});
    source.failOpen(path, "Permission denied");
    EXPECT_EQ(round(), std::vector<std::string>{"unreadableScales"});
    // Repeating the same failed open emits nothing the second time; the path stays listed and the
    // scale stays disconnected.
    EXPECT_EQ(round(), std::vector<std::string>{});
    EXPECT_EQ(scale.unreadableScales(), QStringList{QString::fromStdString(path)});
    EXPECT_FALSE(scale.connected());

    source.allowOpen(path);
    // Once opening succeeds, the path leaves the list in the same round that connects.
    EXPECT_EQ(round(), (std::vector<std::string>{"connected", "deviceName", "unreadableScales"}));
    EXPECT_TRUE(scale.unreadableScales().isEmpty());
}

} // namespace
} // namespace postwick::gui::scale
