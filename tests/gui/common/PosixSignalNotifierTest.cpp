/*
 * Checks PosixSignalNotifier, which catches the listed POSIX signals and reports each one through
 * its received(int) signal once the event loop turns. The first test sends three signals to its
 * own process and expects them in order. The second expects only one notifier at a time and the
 * earlier handlers back once it is destroyed.
 */
#include "gui/common/PosixSignalNotifier.h"

#include <csignal>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>

#include "core/Error.h"
#include "support/gui/EventWaits.h"

namespace postwick::gui {
namespace {

TEST(PosixSignalNotifier, SignalsSentToTheProcess_EachArrivesAsAnEventWithItsNumber)
{
    // The notifier must exist before kill, or SIGTERM's default action would end the test process.
    PosixSignalNotifier notifier({SIGTERM, SIGINT, SIGHUP});
    std::vector<int> received;
    QObject::connect(&notifier, &PosixSignalNotifier::received, [&](int number) { received.push_back(number); });
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::kill(::getpid(), number), 0);
    }
    // Nothing arrives inside the handler: only once the event loop turns.
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(test::waitForEvent([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
}

TEST(PosixSignalNotifier, Lifetime_OneAtATimeAndTheEarlierHandlersComeBack)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    // SIG_IGN is installed first, and the handler already there is saved in before.
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        PosixSignalNotifier notifier({SIGHUP});
        // A second notifier while one exists throws SystemError.
        EXPECT_THROW(PosixSignalNotifier({SIGTERM}), SystemError);
    }
    struct sigaction after {};
    // This puts the saved handler back; reading what was installed shows whether the notifier
    // restored SIG_IGN.
    ASSERT_EQ(::sigaction(SIGHUP, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    // The next one works again.
    PosixSignalNotifier again({SIGTERM});
}

} // namespace
} // namespace postwick::gui
