#include "core/stores/DeskNotices.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

namespace fs = std::filesystem;

class DeskNoticesTest : public ::testing::Test {
protected:
    [[nodiscard]] fs::path file() const { return m_folder.path() / "desk_notices.json"; }
    [[nodiscard]] std::unique_ptr<DeskNotices> open() const { return std::make_unique<DeskNotices>(file()); }

    test::TemporaryDirectory m_folder;
};

// One line per purchase: a newer word takes the older one's place, others keep theirs, and what
// was said outlives the program until it is closed.
TEST_F(DeskNoticesTest, SayAndClose_OneLinePerPurchaseKeptAcrossAStart)
{
    {
        const auto board = open();
        int told = 0;
        (void)board->addObserver([&told] { ++told; });
        EXPECT_TRUE(board->say({"rate-a", "Ann Lee: may already be bought", false}));
        EXPECT_TRUE(board->say({"rate-b", "Bo Park: found — print it", false}));
        EXPECT_TRUE(board->say({"rate-a", "Ann Lee: found — print it", false}));
        // The same word again is no news.
        EXPECT_TRUE(board->say({"rate-a", "Ann Lee: found — print it", false}));
        EXPECT_EQ(told, 3);
        EXPECT_EQ(board->notices(), (std::vector<DeskNotice>{{"rate-a", "Ann Lee: found — print it", false},
                                                             {"rate-b", "Bo Park: found — print it", false}}));
    }
    const auto again = open();
    ASSERT_EQ(again->notices().size(), 2u);
    EXPECT_TRUE(again->close("rate-a"));
    EXPECT_FALSE(again->close("rate-a"));
    EXPECT_EQ(open()->notices(), (std::vector<DeskNotice>{{"rate-b", "Bo Park: found — print it", false}}));
}

// The clerk's close names the word shown: a newer word said since about the same purchase stays,
// and the word itself goes, on disk too.
TEST_F(DeskNoticesTest, CloseShownWord_ANewerWordStays)
{
    const auto board = open();
    const DeskNotice asking{"rate-a", "Ann Lee: Postwick keeps asking", false};
    const DeskNotice found{"rate-a", "Ann Lee: found — print it", false};
    (void)board->say(asking);
    (void)board->say(found);
    int told = 0;
    (void)board->addObserver([&told] { ++told; });
    EXPECT_FALSE(board->close(asking));
    EXPECT_EQ(told, 0);
    EXPECT_EQ(open()->notices(), std::vector<DeskNotice>{found});
    EXPECT_TRUE(board->close(found));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(open()->notices().empty());
}

// A file this program did not write is kept aside, not overwritten by the next word.
TEST_F(DeskNoticesTest, Open_FileThatDoesNotDecode_StartsEmptyAndKeepsItAside)
{
    for (const std::string content : {"not json", R"({"notices":[{"key":"a","text":1,"ok":false}]})", "[]"}) {
        SCOPED_TRACE(content);
        fs::remove_all(m_folder.path());
        fs::create_directories(m_folder.path());
        std::ofstream(file()) << content;
        const auto board = open();
        EXPECT_TRUE(board->notices().empty());
        EXPECT_TRUE(board->say({"rate-a", "Ann Lee: not bought", false}));
        int asideCount = 0;
        for (const auto& item : fs::directory_iterator(m_folder.path())) {
            asideCount += item.path().filename().string().starts_with("desk_notices.json.corrupt-") ? 1 : 0;
        }
        EXPECT_EQ(asideCount, 1);
        EXPECT_EQ(open()->notices().size(), 1u);
    }
}

// A disk that refuses the word says so; the word is shown for this run all the same.
TEST_F(DeskNoticesTest, Say_FolderGone_FalseButShown)
{
    DeskNotices board(m_folder.path() / "missing" / "desk_notices.json");
    EXPECT_FALSE(board.say({"rate-a", "Ann Lee: not bought", false}));
    EXPECT_EQ(board.notices().size(), 1u);
}

} // namespace
} // namespace postwick::stores
