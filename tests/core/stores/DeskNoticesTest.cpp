#include "core/stores/DeskNotices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
        // Where it went, for the error log.
        ASSERT_TRUE(board->unread().has_value());
        EXPECT_TRUE(board->unread()->movedAside);
        EXPECT_TRUE(fs::exists(board->unread()->file));
        EXPECT_EQ(board->unread()->file.parent_path(), m_folder.path());
        EXPECT_EQ(open()->notices().size(), 1u);
        EXPECT_FALSE(open()->unread().has_value());
    }
}

// Two lines that name their purchases alike both show the time of their purchase, also when the
// second is said after a start; a line alone keeps the short form, and a file an older version
// wrote reads as before.
TEST_F(DeskNoticesTest, Say_LinesThatReadAlike_BothShowTheirTime)
{
    const auto word = [](const std::string& key, const std::string& subject, const std::string& timed) {
        DeskNotice notice{key, "A label for " + subject + " — print it.", false};
        notice.subject = subject;
        notice.timedSubject = timed;
        notice.row = "tx-" + key;
        notice.printedText = "A label for " + subject + " was printed; refund one.";
        return notice;
    };
    {
        const auto board = open();
        (void)board->say(word("rate-a", "Ann (invoice 1)", "Ann (invoice 1; 12/16/26, 9:05 AM)"));
        (void)board->say(word("rate-b", "Ann (invoice 2)", "Ann (invoice 2; 12/16/26, 9:06 AM)"));
        EXPECT_EQ(board->notices()[0].text, "A label for Ann (invoice 1) — print it.");
    }
    const auto board = open();
    (void)board->say(word("rate-c", "Ann (invoice 1)", "Ann (invoice 1; 12/16/26, 9:30 AM)"));
    // Said again (a later look-up), it stays apart.
    (void)board->say(word("rate-c", "Ann (invoice 1)", "Ann (invoice 1; 12/16/26, 9:30 AM)"));
    std::vector<std::string> texts;
    const auto reread = open();
    for (const DeskNotice& notice : reread->notices()) {
        texts.push_back(notice.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"A label for Ann (invoice 1; 12/16/26, 9:05 AM) — print it.",
                                               "A label for Ann (invoice 2) — print it.",
                                               "A label for Ann (invoice 1; 12/16/26, 9:30 AM) — print it."}));
    EXPECT_EQ(reread->notices()[0].printedText,
              "A label for Ann (invoice 1; 12/16/26, 9:05 AM) was printed; refund one.");

    std::ofstream(file(), std::ios::trunc)
        << R"({"notices":[{"key":"rate-a","text":"Ann Lee: not bought","ok":false}]})";
    EXPECT_EQ(open()->notices(), (std::vector<DeskNotice>{{"rate-a", "Ann Lee: not bought", false}}));
}

// A word that names a row ends when that row is printed or refunded; one that still asks for a
// refund once printed takes its printed form, which only a refund ends; other rows' words stay.
TEST_F(DeskNoticesTest, RowPrintedOrRefunded_EndsTheWordsThatAskedForIt)
{
    DeskNotice print{"rate-p", "P: print it", false};
    print.row = "tx-p";
    DeskNotice twice{"rate-t", "T: print it; refund one", false};
    twice.row = "tx-t";
    twice.printedText = "T: printed; refund one";
    DeskNotice refundOnly{"rate-r", "R: refund one", false};
    refundOnly.row = "tx-r";
    refundOnly.printedText = refundOnly.text;
    const DeskNotice news{"rate-n", "N: found, already printed", true};
    struct Case {
        const char* what;
        std::function<bool(DeskNotices&)> act;
        bool changed;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases{
        {"print asked",
         [](DeskNotices& b) { return b.rowPrinted("tx-p"); },
         true,
         {"T: print it; refund one", "R: refund one", "N: found, already printed"}},
        {"print, then a refund asked",
         [](DeskNotices& b) { return b.rowPrinted("tx-t"); },
         true,
         {"P: print it", "T: printed; refund one", "R: refund one", "N: found, already printed"}},
        {"printed twice",
         [](DeskNotices& b) { return b.rowPrinted("tx-t") && !b.rowPrinted("tx-t"); },
         true,
         {"P: print it", "T: printed; refund one", "R: refund one", "N: found, already printed"}},
        {"refund only, printed",
         [](DeskNotices& b) { return b.rowPrinted("tx-r"); },
         false,
         {"P: print it", "T: print it; refund one", "R: refund one", "N: found, already printed"}},
        {"refunded",
         [](DeskNotices& b) { return b.rowRefunded("tx-r") && b.rowRefunded("tx-p"); },
         true,
         {"T: print it; refund one", "N: found, already printed"}},
        {"another row",
         [](DeskNotices& b) { return b.rowPrinted("tx-x") || b.rowRefunded("tx-x"); },
         false,
         {"P: print it", "T: print it; refund one", "R: refund one", "N: found, already printed"}},
        {"no row",
         [](DeskNotices& b) { return b.rowPrinted("") || b.rowRefunded(""); },
         false,
         {"P: print it", "T: print it; refund one", "R: refund one", "N: found, already printed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file());
        {
            const auto board = open();
            for (const DeskNotice& notice : {print, twice, refundOnly, news}) {
                (void)board->say(notice);
            }
            EXPECT_EQ(c.act(*board), c.changed);
        }
        std::vector<std::string> left;
        const auto reread = open();
        for (const DeskNotice& notice : reread->notices()) {
            left.push_back(notice.text);
        }
        EXPECT_EQ(left, c.left);
    }
}

// A word that asks for a row's label and its customs documents says what is left once one is
// printed, whichever comes first, on disk too; a second print of the same document changes
// nothing, the other one ends it, and a refund ends it at any point. Its twin's names follow.
TEST_F(DeskNoticesTest, RowDocumentsPrinted_TheWordAsksForWhatIsLeftUntilBothArePrinted)
{
    DeskNotice both{"rate-b", "Ann (invoice 1): label and invoice — print them", false};
    both.subject = "Ann (invoice 1)";
    both.timedSubject = "Ann (invoice 1; 9:05 AM)";
    both.row = "tx-b";
    both.documents = DeskNotice::Documents{.labelLeftText = "Ann (invoice 1): label — print it",
                                           .customsLeftText = "Ann (invoice 1): invoice — print it"};
    DeskNotice label{"rate-l", "Bo: label — print it", false};
    label.row = "tx-l";
    struct Step {
        const char* document;
        bool changed;
        std::optional<std::string> left;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"label, then invoice",
         {{"label", true, "Ann (invoice 1): invoice — print it"},
          {"label", false, "Ann (invoice 1): invoice — print it"},
          {"customs", true, std::nullopt}}},
        {"invoice, then label",
         {{"customs", true, "Ann (invoice 1): label — print it"},
          {"customs", false, "Ann (invoice 1): label — print it"},
          {"label", true, std::nullopt}}},
        {"label, then refunded", {{"label", true, "Ann (invoice 1): invoice — print it"}, {"refund", true, {}}}},
        {"another row's documents", {{"customs of tx-l", false, both.text}, {"label of tx-l", true, both.text}}},
    };
    const auto act = [](DeskNotices& board, std::string_view document) {
        if (document == "label") {
            return board.rowPrinted("tx-b");
        }
        if (document == "customs") {
            return board.rowCustomsPrinted("tx-b");
        }
        if (document == "refund") {
            return board.rowRefunded("tx-b");
        }
        return document == "label of tx-l" ? board.rowPrinted("tx-l") : board.rowCustomsPrinted("tx-l");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file());
        {
            const auto board = open();
            (void)board->say(both);
            (void)board->say(label);
        }
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.document);
            EXPECT_EQ(act(*open(), step.document), step.changed);
            const auto reread = open();
            const auto kept = std::find_if(reread->notices().begin(), reread->notices().end(),
                                           [](const DeskNotice& notice) { return notice.key == "rate-b"; });
            EXPECT_EQ(kept != reread->notices().end() ? std::optional(kept->text) : std::nullopt, step.left);
        }
    }

    // A twin said later names the time in every text the word may come to say.
    fs::remove(file());
    const auto board = open();
    (void)board->say(both);
    DeskNotice twin{"rate-c", "Ann (invoice 1): found — print it", false};
    twin.subject = "Ann (invoice 1)";
    twin.timedSubject = "Ann (invoice 1; 9:30 AM)";
    (void)board->say(twin);
    EXPECT_TRUE(open()->rowPrinted("tx-b"));
    EXPECT_EQ(open()->notices().front().text, "Ann (invoice 1; 9:05 AM): invoice — print it");
    EXPECT_TRUE(open()->rowRefunded("tx-b"));
    (void)open()->say(both);
    EXPECT_TRUE(open()->rowCustomsPrinted("tx-b"));
    EXPECT_EQ(open()->notices().back().text, "Ann (invoice 1; 9:05 AM): label — print it");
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
