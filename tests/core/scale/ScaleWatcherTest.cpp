/*
 * Drives ScaleWatcher over a FakeHidDeviceSource one pollOnce round at a time. The watcher posts
 * its events to a ManualExecutor, and runAll delivers them to a listener that records them and
 * applies them to a ScaleTracker. The tests cover attach and removal as the listing changes and on
 * read failure, the grouping of listing entries by path, which of two scales counts, and retrying
 * an unopenable scale with a single log line. They also check that events arrive only when the
 * executor runs and in order, and that events still queued when a watcher is destroyed are
 * dropped.
 */
#include "core/scale/ScaleWatcher.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/CapturingSystemLog.h"
#include "core/platform/ManualExecutor.h"
#include "core/scale/FakeHidDeviceSource.h"
#include "core/scale/ScaleTracker.h"

namespace postwick::scale {
namespace {

using Kind = ScaleEvent::Kind;

const std::string scaleA = "/dev/hidraw1";
const std::string scaleB = "/dev/hidraw2";

// A listing entry that differs from the fake scale entry only in its usage page.
HidDeviceInfo entry(const std::string& path, std::uint16_t usagePage)
{
    auto info = FakeHidDeviceSource::scale(path, "Keyboard");
    info.usagePage = usagePage;
    return info;
}

ScaleEvent attached(const std::string& path, const std::string& name)
{
    // Fields not named stay at their defaults, and the equality checks compare them too.
    return {.kind = Kind::Attached, .path = path, .name = name};
}

ScaleEvent removed(const std::string& path)
{
    return {.kind = Kind::Removed, .path = path};
}

ScaleEvent report(const std::string& path, std::vector<std::uint8_t> bytes)
{
    return {.kind = Kind::Report, .path = path, .report = std::move(bytes)};
}

// Stable reports in ounces: raw weight only.
std::vector<std::uint8_t> ouncesReport(std::uint8_t ounces)
{
    return {3, 4, 11, 0, ounces, 0};
}

class ScaleWatcherTest : public ::testing::Test {
protected:
    // One round, then the main queue.
    void round()
    {
        // pollOnce only posts events; they reach the listener when the executor runs them.
        watcher.pollOnce();
        executor.runAll();
    }
    // The events of the next round only.
    std::vector<ScaleEvent> roundEvents()
    {
        // Cleared first, so only this round's events are returned.
        events.clear();
        round();
        return events;
    }

    FakeHidDeviceSource source;
    platform::ManualExecutor executor;
    platform::CapturingSystemLog log;
    std::vector<ScaleEvent> events;
    ScaleTracker tracker;
    // Declared last, so it is built after, and destroyed before, the events and tracker its
    // listener writes to.
    ScaleWatcher watcher{source, executor, log, [this](const ScaleEvent& event) {
                             events.push_back(event);
                             tracker.apply(event);
                         }};
};

TEST_F(ScaleWatcherTest, PollOnce_ScalesPresentAndPluggedLater_AttachOnceWithTheirNames)
{
    source.setListing({FakeHidDeviceSource::scale(scaleA, "Dymo M10")});
    EXPECT_EQ(roundEvents(), std::vector{attached(scaleA, "Dymo M10")});

    source.setListing({FakeHidDeviceSource::scale(scaleA, "Dymo M10"), FakeHidDeviceSource::scale(scaleB)});
    // A scale given no name is announced as "USB Scale"; the already attached A is not announced
    // again.
    EXPECT_EQ(roundEvents(), std::vector{attached(scaleB, "USB Scale")});
    EXPECT_EQ(roundEvents(), std::vector<ScaleEvent>{});
    // Listed in three rounds but opened once.
    EXPECT_EQ(source.openCount(scaleA), 1U);
    // The tracker takes the name of the scale attached most recently.
    EXPECT_EQ(tracker.state().deviceName, "USB Scale");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ScaleWatcherTest, PollOnce_ListingEntries_GroupedByPathAndMatchedByTheirFirstEntry)
{
    // hidraw lists a device once per top-level collection.
    source.setListing(
        {entry(scaleA, 0x8D), entry(scaleA, 0x01), entry(scaleA, 0x8D), entry(scaleB, 0x01), entry(scaleB, 0x8D)});
    // A path is judged by its first entry: A's first entry has page 0x8D and attaches once despite
    // three entries, while B's first has 0x01 and B is never opened, though a later entry has
    // 0x8D.
    EXPECT_EQ(roundEvents(), std::vector{attached(scaleA, "Keyboard")});
    EXPECT_EQ(roundEvents(), std::vector<ScaleEvent>{});
    EXPECT_EQ(source.openCount(scaleA), 1U);
    EXPECT_EQ(source.openCount(scaleB), 0U);
}

TEST_F(ScaleWatcherTest, PollOnce_ScaleGoneFromListingOrUnreadable_IsRemovedAndClosed)
{
    source.setListing({FakeHidDeviceSource::scale(scaleA, "Dymo")});
    source.queueReport(scaleA, ouncesReport(30));
    round();
    ASSERT_EQ(tracker.state().ounces, 30.0);

    source.failNextRead(scaleA, "Input/output error");
    // A read failure removes the scale and closes it even though it is still listed.
    EXPECT_EQ(roundEvents(), std::vector{removed(scaleA)});
    // The same state as when the last scale goes, with no weight and an empty name.
    EXPECT_EQ(tracker.state(), (ScaleState{false, true, std::nullopt, ""}));
    EXPECT_EQ(source.openDevices(), 0U);

    // Still listed: opened again on the next round.
    EXPECT_EQ(roundEvents(), std::vector{attached(scaleA, "Dymo")});
    source.setListing({});
    EXPECT_EQ(roundEvents(), std::vector{removed(scaleA)});
    EXPECT_EQ(source.openDevices(), 0U);
    EXPECT_FALSE(tracker.state().connected);
}

TEST_F(ScaleWatcherTest, TwoScales_OnlyTheMostRecentStillAttachedCounts)
{
    source.setListing({FakeHidDeviceSource::scale(scaleA, "A")});
    source.queueReport(scaleA, ouncesReport(30));
    round();
    source.setListing({FakeHidDeviceSource::scale(scaleA, "A"), FakeHidDeviceSource::scale(scaleB, "B")});
    round();
    // B is current: its name shows, A's weight stays until B reports, and A's reports no longer count.
    EXPECT_EQ(tracker.state(), (ScaleState{true, true, 30.0, "B"}));
    source.queueReport(scaleA, ouncesReport(50));
    source.queueReport(scaleB, ouncesReport(16));
    // A's 50 oz report is ignored, and B's 16 oz replaces A's weight.
    round();
    EXPECT_EQ(tracker.state(), (ScaleState{true, true, 16.0, "B"}));

    // Removing B makes A current again, without a weight until A reports.
    source.setListing({FakeHidDeviceSource::scale(scaleA, "A")});
    round();
    EXPECT_EQ(tracker.state(), (ScaleState{true, true, std::nullopt, "A"}));
    source.queueReport(scaleA, ouncesReport(40));
    round();
    EXPECT_EQ(tracker.state(), (ScaleState{true, true, 40.0, "A"}));

    // Removing a scale that is not current changes nothing.
    source.setListing({FakeHidDeviceSource::scale(scaleA, "A"), FakeHidDeviceSource::scale(scaleB, "B")});
    source.queueReport(scaleB, ouncesReport(20));
    round();
    source.setListing({FakeHidDeviceSource::scale(scaleB, "B")});
    // A was not current when it left, so B's state and its 20 oz stay.
    round();
    EXPECT_EQ(tracker.state(), (ScaleState{true, true, 20.0, "B"}));

    source.setListing({});
    round();
    // With no scale left, the state returns to its disconnected form.
    EXPECT_EQ(tracker.state(), (ScaleState{false, true, std::nullopt, ""}));
}

TEST_F(ScaleWatcherTest, UnopenableScale_RetriedEveryRoundLoggedOnceAndListedUntilItOpens)
{
    source.setListing({FakeHidDeviceSource::scale(scaleA, "Dymo M25")});
    // Every open of A fails until allowOpen.
    source.failOpen(scaleA, "Permission denied");
    round();
    round();
    round();
    EXPECT_FALSE(tracker.state().connected);
    // openCount stays 0, because it counts only opens that succeeded.
    EXPECT_EQ(source.openCount(scaleA), 0U);
    EXPECT_EQ(tracker.unreadable(), std::vector{scaleA});
    // Three failed rounds, one log line.
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines()[0].find(scaleA), std::string::npos);
    EXPECT_NE(log.lines()[0].find("Permission denied"), std::string::npos);

    source.allowOpen(scaleA);
    round();
    EXPECT_TRUE(tracker.state().connected);
    // Once it opens, the scale leaves the unreadable list.
    EXPECT_EQ(tracker.unreadable(), std::vector<std::string>{});

    // One that goes away while unreadable leaves the list too.
    source.setListing({FakeHidDeviceSource::scale(scaleA, "Dymo M25"), FakeHidDeviceSource::scale(scaleB)});
    source.failOpen(scaleB, "Permission denied");
    round();
    EXPECT_EQ(tracker.unreadable(), std::vector{scaleB});
    source.setListing({FakeHidDeviceSource::scale(scaleA, "Dymo M25")});
    round();
    EXPECT_EQ(tracker.unreadable(), std::vector<std::string>{});
    // The second line is for B; A's failure is not logged again.
    EXPECT_EQ(log.lines().size(), 2U);
}

TEST_F(ScaleWatcherTest, Events_ReachTheListenerOnlyWhenTheExecutorRuns_InOrder)
{
    source.setListing({FakeHidDeviceSource::scale(scaleA, "Dymo")});
    source.queueReport(scaleA, ouncesReport(10));
    source.queueReport(scaleA, {3, 3, 11, 0, 11, 0});
    watcher.pollOnce();
    watcher.pollOnce();
    source.setListing({});
    watcher.pollOnce();
    // Three rounds, and nothing has reached the listener yet.
    EXPECT_TRUE(events.empty());

    executor.runAll();
    // All four events arrive in posting order across the rounds once the executor runs.
    EXPECT_EQ(events, (std::vector{attached(scaleA, "Dymo"), report(scaleA, ouncesReport(10)),
                                   report(scaleA, {3, 3, 11, 0, 11, 0}), removed(scaleA)}));
}

TEST_F(ScaleWatcherTest, Destroyed_EventsStillQueuedAreDropped)
{
    std::vector<ScaleEvent> heard;
    // A second watcher on the same source and executor, with its own listener.
    auto other =
        std::make_unique<ScaleWatcher>(source, executor, log, [&heard](const ScaleEvent& e) { heard.push_back(e); });
    source.setListing({FakeHidDeviceSource::scale(scaleA)});
    other->pollOnce();
    // Destroying it closes its device. Its attach event is still in the executor, but it must not
    // reach the listener.
    other.reset();
    EXPECT_EQ(source.openDevices(), 0U);
    executor.runAll();
    EXPECT_TRUE(heard.empty());
}

} // namespace
} // namespace postwick::scale
