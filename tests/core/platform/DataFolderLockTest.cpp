/*
 * Checks that DataFolderLock::acquire gives a folder to one holder at a time, both within one
 * process and against a forked process, and throws for a folder that does not exist. An empty
 * result from acquire means the lock is held elsewhere.
 */
#include "core/platform/DataFolderLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TemporaryDirectory.h"

namespace postwick::platform {
namespace {

TEST(DataFolderLock, HeldLock_RefusesASecondUntilReleased)
{
    const test::TemporaryDirectory folder;
    auto first = DataFolderLock::acquire(folder.path());
    ASSERT_TRUE(first);
    EXPECT_FALSE(DataFolderLock::acquire(folder.path()));
    // Resetting the holder must release the lock, so the next acquire succeeds.
    first.reset();
    EXPECT_TRUE(DataFolderLock::acquire(folder.path()));
}

TEST(DataFolderLock, AnotherProcess_IsRefusedWhileThisOneHoldsIt)
{
    const test::TemporaryDirectory folder;
    const auto held = DataFolderLock::acquire(folder.path());
    ASSERT_TRUE(held);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As a second start would: its own open of the lock file.
        _exit(DataFolderLock::acquire(folder.path()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process got the lock";
}

TEST(DataFolderLock, MissingFolder_Throws)
{
    const test::TemporaryDirectory folder;
    EXPECT_THROW((void)DataFolderLock::acquire(folder / "absent"), std::exception);
}

} // namespace
} // namespace postwick::platform
