/*
 * Tests Database, Statement and Transaction against real SQLite files in a fresh temporary folder.
 * They check that opening creates an owner-only file, that failures carry SQLite's own message as
 * DatabaseError, that bound values read back unchanged, and that an uncommitted Transaction rolls
 * back when destroyed. Lock waiting uses two helpers. LockingProcess forks a child that holds an
 * open write transaction on the same file, kept in step through three pipes.
 * VirtualSleepFileSystem installs a copy of SQLite's default VFS whose sleep only adds up the
 * requested microseconds and runs a callback, so the busy timeout is measured without real
 * waiting.
 */
#include "core/stores/Database.h"

#include <cstdint>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/stores/Statement.h"
#include "core/stores/Transaction.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

// Another process holding the write lock of a database until it is told to commit.
class LockingProcess final {
public:
    // Each pipe carries one signal in one direction: m_locked tells the parent the child holds the
    // lock, m_release tells the child to commit, and m_done tells the parent the commit is over.
    // The constructor returns only after the child's signal on m_locked, so any write the test
    // starts afterwards meets a held lock.
    explicit LockingProcess(const std::filesystem::path& file)
    {
        if (::pipe(m_locked) != 0 || ::pipe(m_release) != 0 || ::pipe(m_done) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_child = ::fork();
        if (m_child == 0) {
            closeEnd(m_locked[0]);
            closeEnd(m_release[1]);
            closeEnd(m_done[0]);
            int status = 1;
            try {
                Database db(file);
                // BEGIN IMMEDIATE takes the write lock at once, and the row 'other' stays
                // uncommitted until release() is called.
                db.exec("BEGIN IMMEDIATE; INSERT INTO t VALUES ('other');");
                signal(m_locked[1]);
                // The parent closing its end (a failed test) ends the wait too.
                char byte = 0;
                (void)::read(m_release[0], &byte, 1);
                db.exec("COMMIT;");
                signal(m_done[1]);
                status = 0;
            }
            catch (...) { // NOLINT(bugprone-empty-catch): reported through the exit status
            }
            ::_exit(status);
        }
        // Each side keeps only its own ends, so that either one ending unblocks the other.
        closeEnd(m_locked[1]);
        closeEnd(m_release[0]);
        closeEnd(m_done[1]);
        char byte = 0;
        // If fork failed or the child died before signalling, every write end of m_locked is
        // closed, so read returns 0 instead of blocking and the constructor throws.
        if (m_child < 0 || ::read(m_locked[0], &byte, 1) != 1) {
            throw std::runtime_error("the locking process did not start");
        }
    }

    // release() does nothing if a test already released, so the child is signalled once; closing
    // the parent's ends and then waitpid reaps the child, whose exit status is not checked.
    ~LockingProcess()
    {
        release();
        closeEnd(m_locked[0]);
        closeEnd(m_release[1]);
        closeEnd(m_done[0]);
        int status = 0;
        ::waitpid(m_child, &status, 0);
    }

    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

    // Commits in the other process and returns once its lock is gone.
    void release()
    {
        // The first lock test calls release from every simulated sleep, and the destructor calls
        // it again, so only the first call may signal and wait.
        if (m_released) {
            return;
        }
        m_released = true;
        signal(m_release[1]);
        // Blocking on m_done means the child's COMMIT has finished before this returns, so
        // SQLite's next retry finds the lock gone.
        char byte = 0;
        (void)::read(m_done[0], &byte, 1);
    }

private:
    static void closeEnd(int& fd)
    {
        // Setting the descriptor to -1 lets the destructor close every end without closing one
        // twice.
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    static void signal(int fd)
    {
        const char byte = 'x';
        (void)::write(fd, &byte, 1);
    }

    // -1 marks an end that is closed or was never opened.
    int m_locked[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    int m_done[2] = {-1, -1};
    pid_t m_child = -1;
    bool m_released = false;
};

// SQLite's default file system with its busy waits taken off the real clock: each requested
// wait is added up and handed to a callback instead of being slept.
class VirtualSleepFileSystem final {
public:
    // The VFS is a copy of the current default with only xSleep replaced; registering it as
    // default makes every Database opened later use it. The counter and callback are static and
    // reset here, so only one instance may exist at a time.
    explicit VirtualSleepFileSystem(std::function<void()> onWait)
        : m_original(sqlite3_vfs_find(nullptr))
        , m_vfs(*m_original)
    {
        s_onWait = std::move(onWait);
        s_waitedMicroseconds = 0;
        // The copy needs its own name to be registered next to the original, and pNext is cleared
        // because SQLite links registered VFSs through it.
        m_vfs.zName = "postwick-virtual-sleep";
        m_vfs.pNext = nullptr;
        m_vfs.xSleep = &sleep;
        sqlite3_vfs_register(&m_vfs, 1);
    }

    ~VirtualSleepFileSystem()
    {
        // The original is made default again before the copy is unregistered, so later opens in
        // this process sleep for real.
        sqlite3_vfs_register(m_original, 1);
        sqlite3_vfs_unregister(&m_vfs);
        s_onWait = nullptr;
    }

    VirtualSleepFileSystem(const VirtualSleepFileSystem&) = delete;
    VirtualSleepFileSystem& operator=(const VirtualSleepFileSystem&) = delete;

    [[nodiscard]] static std::int64_t waitedMicroseconds() { return s_waitedMicroseconds; }

private:
    // The time is counted before the callback runs, and the full request is returned as if it had
    // been slept.
    static int sleep(sqlite3_vfs* /*vfs*/, int microseconds)
    {
        s_waitedMicroseconds += microseconds;
        if (s_onWait) {
            s_onWait();
        }
        return microseconds;
    }

    static inline std::function<void()> s_onWait;
    static inline std::int64_t s_waitedMicroseconds = 0;
    sqlite3_vfs* m_original;
    sqlite3_vfs m_vfs;
};

class DatabaseTest : public ::testing::Test {
protected:
    test::TemporaryDirectory m_folder;
    // m_folder is declared first, so it is initialised before m_file is built from it.
    std::filesystem::path m_file = m_folder / "test.sqlite";
};

TEST_F(DatabaseTest, Open_MissingFile_CreatesItPrivate)
{
    Database db(m_file);
    struct stat info {};
    ASSERT_EQ(::stat(m_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

// 4096 bytes of 'x' carry no SQLite header, so SQLite refuses the file; a path under a missing
// folder cannot be created at all.
TEST_F(DatabaseTest, Open_UnusableFile_ThrowsWithSqliteMessage)
{
    {
        std::ofstream out(m_file);
        out << std::string(4096, 'x');
    }
    try {
        Database db(m_file);
        FAIL() << "opened a file that is no database";
    }
    catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "file is not a database");
    }
    EXPECT_THROW(Database(m_folder / "missing-folder" / "x.sqlite"), DatabaseError);
}

TEST_F(DatabaseTest, BindAndRead_ValuesRoundTripExactly)
{
    Database db(m_file);
    db.exec("CREATE TABLE t (a TEXT, b BLOB, c INTEGER, d REAL);");
    // The embedded NUL checks that text is bound with its length, and the quote checks that values
    // are bound rather than spliced into SQL.
    const std::string textWithNul("a\0b", 3);
    const std::string quote = "x'); DROP TABLE t; --";
    struct Row {
        std::optional<std::string> text;
        std::optional<std::string> blob;
    };
    const Row rows[] = {{textWithNul, std::string("\0\1", 2)}, {"", ""}, {std::nullopt, std::nullopt}, {quote, "z"}};
    auto insert = db.prepare("INSERT INTO t (a, b, c, d) VALUES (?, ?, ?, ?)");
    std::int64_t n = 0;
    for (const auto& row : rows) {
        if (row.text) {
            insert.bindText(1, *row.text);
        }
        else {
            insert.bindNull(1);
        }
        // The c values count up from INT64_MIN, and reset() lets the one prepared statement be
        // executed again for each row.
        insert.bindBlob(2, row.blob).bindInt64(3, INT64_MIN + n).bindDouble(4, 0.5 + static_cast<double>(n));
        insert.execute();
        insert.reset();
        ++n;
    }
    // typeof(b) tells an empty blob ("blob") from a missing one ("null"), which columnBlob alone
    // may not show.
    auto select = db.prepare("SELECT a, b, c, d, a IS NULL, typeof(b) FROM t ORDER BY rowid");
    n = 0;
    for (const auto& row : rows) {
        ASSERT_TRUE(select.step());
        // NULL text reads as "", so isNull is the only way to tell it from an empty string.
        EXPECT_EQ(select.columnText(0), row.text.value_or(""));
        EXPECT_EQ(select.isNull(0), !row.text);
        EXPECT_EQ(select.columnBlob(1), row.blob);
        EXPECT_EQ(select.columnText(5), row.blob ? "blob" : "null");
        EXPECT_EQ(select.columnInt64(2), INT64_MIN + n);
        EXPECT_EQ(select.columnDouble(3), 0.5 + static_cast<double>(n));
        ++n;
    }
    EXPECT_FALSE(select.step());
}

TEST_F(DatabaseTest, Execute_FailingWrite_ThrowsWithSqliteMessage)
{
    Database db(m_file);
    // The trigger makes every insert fail with a known message, standing in for a write error.
    db.exec("CREATE TABLE t (a TEXT);"
            "CREATE TRIGGER full BEFORE INSERT ON t BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    auto insert = db.prepare("INSERT INTO t (a) VALUES (?)");
    insert.bindText(1, "x");
    try {
        insert.execute();
        FAIL() << "a failed insert went unnoticed";
    }
    catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_THROW(db.exec("INSERT INTO nowhere VALUES (1);"), DatabaseError);
    EXPECT_THROW((void)db.prepare("SELEC 1"), DatabaseError);
}

TEST_F(DatabaseTest, Transaction_CommitKeepsAndDestructionRollsBack)
{
    Database db(m_file);
    db.exec("CREATE TABLE t (a INTEGER);");
    {
        Transaction transaction(db);
        db.exec("INSERT INTO t VALUES (1);");
        transaction.commit();
    }
    {
        // There is no commit here, so leaving the scope rolls back the 2 and only "1" remains.
        Transaction transaction(db);
        db.exec("INSERT INTO t VALUES (2);");
        EXPECT_TRUE(db.inTransaction());
    }
    EXPECT_FALSE(db.inTransaction());
    auto count = db.prepare("SELECT group_concat(a) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnText(0), "1");
}

TEST_F(DatabaseTest, Write_AnotherProcessHoldsTheLock_WaitsForItUpToFiveSeconds)
{
    // This temporary Database is closed at the end of the statement, before any child process
    // opens the file.
    Database(m_file).exec("CREATE TABLE t (a TEXT);");
    const auto insert = [this] {
        Database db(m_file);
        auto statement = db.prepare("INSERT INTO t VALUES ('mine')");
        statement.execute();
    };
    {
        // Let go once the write has started waiting: the write then goes through.
        LockingProcess other(m_file);
        // The callback releases the lock from inside SQLite's first wait, so the retry succeeds; a
        // positive total shows the write waited rather than failing at once.
        const VirtualSleepFileSystem clock([&other] { other.release(); });
        EXPECT_NO_THROW(insert());
        EXPECT_GT(VirtualSleepFileSystem::waitedMicroseconds(), 0);
    }
    {
        // Never let go: the write gives up after five seconds with SQLite's own message.
        LockingProcess other(m_file);
        // With no callback the lock is never released, and the counted waits come to exactly
        // 5,000,000 µs before SQLite gives up.
        const VirtualSleepFileSystem clock(nullptr);
        try {
            insert();
            FAIL() << "a write went through a lock held by another process";
        }
        catch (const DatabaseError& error) {
            EXPECT_STREQ(error.what(), "database is locked");
        }
        EXPECT_EQ(VirtualSleepFileSystem::waitedMicroseconds(), 5'000'000);
    }
    Database db(m_file);
    auto rows = db.prepare("SELECT group_concat(a, ',') FROM (SELECT a FROM t ORDER BY rowid)");
    ASSERT_TRUE(rows.step());
    // The first child's row, then this write after that commit, then the second child's row,
    // committed by its destructor; the failed write adds nothing.
    EXPECT_EQ(rows.columnText(0), "other,mine,other");
}

} // namespace
} // namespace postwick::stores
