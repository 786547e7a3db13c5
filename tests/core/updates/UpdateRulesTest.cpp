/*
 * Checks the update rules that need no network or disk: version comparison, feed parsing, the
 * download progress share, the public-key format test and where a signature file is fetched from.
 * Each test passes literal inputs to one function or static method and compares the result. The
 * two table tests stream the input into the failure message so a failing row can be found.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/text/Base64.h"
#include "core/updates/DownloadProgress.h"
#include "core/updates/UpdateDownloader.h"
#include "core/updates/UpdateFeed.h"
#include "core/updates/UpdateSignature.h"
#include "core/updates/Versions.h"

namespace postwick::updates {
namespace {

// The rows show the rule. Each part is a run of digits split off by letters or punctuation, a
// missing part equals 0, and parts compare left to right. So 2.1-beta3 reads as 2, 1, 3 and beats
// 2, 1, 2.
TEST(IsNewerTest, ComparesPartByPart)
{
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"2.0", "2", false},
        {"2", "2.0", false},
        {"2.0.1", "2", true},
        {"2.1-beta3", "2.1.2", true},
        {"v2.1-beta3", "2.1.3", false}, // same parts as 2.1.3
        {"2..1", "2.0", true},          // no empty part: 2, 1
        {"beta", "0", false},           // no parts at all
        {"1", "beta", true},
        {"1.99999999999999999999", "1.5", false}, // a part beyond 64 bits counts as 0
        {"1", "0", true},                         // a build without a version runs as "0"
        {"0.0", "0", false},
        {"2\xC2\xB2", "2", false}, // "2²": a number, but not ASCII digits: one piece that reads as 0
        {"\xC2\xB2", "0", false},  // "²" alone
        {"2\xE4\xB8\x80"
         "1",
         "1", false}, // "2一1": "一" is a number, so one unreadable piece
        {"3\xE2\x80\x94"
         "1",
         "3", true}, // "—" separates: 3, 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isNewer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
    }
}

// Only a JSON object with a string version and a string url yields an update. Notes of another
// type become empty. A numeric size is cut to its whole part, so 12.9 gives 12 and -3 stays. A
// size given as a string, or out of integer range like 1e300, gives no size. Unknown keys are
// ignored.
TEST(UpdateFeedTest, ReadsTheKeysItKnows)
{
    struct Case {
        const char* json;
        std::optional<UpdateInfo> expected;
    };
    const Case cases[] = {
        {R"({"version":"2.0","url":"https://x/a.zip","notes":"n","size":12.9,"other":1})",
         UpdateInfo{"2.0", "https://x/a.zip", "n", 12}},
        {R"({"version":"2.0","url":"u","size":"12"})", UpdateInfo{"2.0", "u", "", std::nullopt}},
        {R"({"version":"2.0","url":"u","notes":5,"size":-3})", UpdateInfo{"2.0", "u", "", -3}},
        {R"({"version":"2.0","url":"u","size":1e300})", UpdateInfo{"2.0", "u", "", std::nullopt}},
        {R"({"version":2,"url":"u"})", std::nullopt},
        {R"({"version":"2"})", std::nullopt},
        {R"([{"version":"2","url":"u"}])", std::nullopt},
        {R"("text")", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseUpdateFeed(c.json), c.expected) << c.json;
    }
    // Text that is not JSON at all throws, unlike JSON of the wrong shape, which gives no update.
    EXPECT_THROW((void)parseUpdateFeed("<html>not json</html>"), DecodingError);
}

// The first argument is the expected total and the second the bytes received: 250 of 1000 is 0.25,
// and more than expected stays at 1.0. An unknown, zero or negative total gives no share.
TEST(DownloadProgressTest, IsTheShareOfTheExpectedSize)
{
    EXPECT_EQ(downloadFraction(1000, 250), 0.25);
    EXPECT_EQ(downloadFraction(1000, 1500), 1.0);
    EXPECT_EQ(downloadFraction(1000, 0), 0.0);
    EXPECT_EQ(downloadFraction(0, 250), std::nullopt);
    EXPECT_EQ(downloadFraction(-5, 250), std::nullopt);
    EXPECT_EQ(downloadFraction(std::nullopt, 250), std::nullopt);
    EXPECT_EQ(downloadFraction(1000, std::nullopt), std::nullopt);
}

TEST(UpdateSignatureTest, AcceptsOnlyA32ByteKeyInBase64)
{
    const std::string key32 = text::toBase64(std::string(32, 'k'));
    EXPECT_TRUE(UpdateSignature::isPublicKey(key32));
    EXPECT_FALSE(UpdateSignature::isPublicKey(""));
    EXPECT_FALSE(UpdateSignature::isPublicKey("REPLACE-WITH-THE-RELEASE-KEY"));
    EXPECT_FALSE(UpdateSignature::isPublicKey(text::toBase64(std::string(31, 'k'))));
    EXPECT_FALSE(UpdateSignature::isPublicKey(text::toBase64(std::string(33, 'k'))));
    // 32 bytes make 44 Base64 characters ending in one '=' pad. Keeping the first 43 and adding
    // '*' keeps the length right, with one character outside the alphabet.
    EXPECT_FALSE(UpdateSignature::isPublicKey(key32.substr(0, 43) + "*"));
    // Leading whitespace is not trimmed.
    EXPECT_FALSE(UpdateSignature::isPublicKey(" " + key32));
}

// The suffix goes on the path only; a query that itself ends in .zip, and the fragment, follow it
// unchanged.
TEST(SignatureUrlTest, SitsBesideTheArchivePath)
{
    EXPECT_EQ(UpdateDownloader::signatureUrl("https://h/app/P.zip"), "https://h/app/P.zip.sig");
    EXPECT_EQ(UpdateDownloader::signatureUrl("https://h/app/P.zip?token=a.zip#x"),
              "https://h/app/P.zip.sig?token=a.zip#x");
}

} // namespace
} // namespace postwick::updates
