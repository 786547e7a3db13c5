#include "core/stores/Database.h"

#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Error.h"
#include "core/stores/Statement.h"
#include "core/stores/Transaction.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

class DatabaseTest : public ::testing::Test {
protected:
    test::TemporaryDirectory m_folder;
    std::filesystem::path m_file = m_folder / "test.sqlite";
};

TEST_F(DatabaseTest, Open_MissingFile_CreatesItPrivate)
{
    Database db(m_file);
    struct stat info {};
    ASSERT_EQ(::stat(m_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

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
        insert.bindBlob(2, row.blob).bindInt64(3, INT64_MIN + n).bindDouble(4, 0.5 + static_cast<double>(n));
        insert.execute();
        insert.reset();
        ++n;
    }
    auto select = db.prepare("SELECT a, b, c, d, a IS NULL, typeof(b) FROM t ORDER BY rowid");
    n = 0;
    for (const auto& row : rows) {
        ASSERT_TRUE(select.step());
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
        Transaction transaction(db);
        db.exec("INSERT INTO t VALUES (2);");
        EXPECT_TRUE(db.inTransaction());
    }
    EXPECT_FALSE(db.inTransaction());
    auto count = db.prepare("SELECT group_concat(a) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnText(0), "1");
}

} // namespace
} // namespace postwick::stores
