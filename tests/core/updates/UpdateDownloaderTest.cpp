/*
 * Tests the update downloader against a local sandbox HTTP server that serves files from a
 * temporary folder. Paths like /hop/N/ go through N redirects, and query options set the status,
 * chunked transfer, or a redirect elsewhere. Failures are thrown as error code 11 carrying the
 * transport's or the server's text. The sandbox records each request, so the tests can check that
 * refused URLs were never sent or stopped after one hop.
 */
#include "core/updates/UpdateDownloader.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CurlHttpTransport.h"
#include "support/TemporaryDirectory.h"
#include "support/UpdatesSandbox.h"

namespace postwick::updates {
namespace {

namespace fs = std::filesystem;

class UpdateDownloaderTest : public ::testing::Test {
protected:
    UpdateDownloaderTest()
    {
        // The served archive is 10,000 bytes, so size probes and downloads have a known length to
        // check.
        fs::create_directories(folder / "served");
        platform::AppPaths::writeAtomically(folder / "served" / "update.zip", std::string(10'000, 'z'));
        platform::AppPaths::writeAtomically(folder / "served" / "feed.json", R"({"version":"2","url":"u"})");
    }

    // The code-11 text of a failed feed request.
    std::string feedFailure(const std::string& url)
    {
        // Returns the text of a code-11 failure, or "(no failure)" so that a request that succeeds
        // also shows up as a mismatch.
        try {
            (void)downloader.fetchFeed(url, nullptr);
        }
        catch (const PostwickError& error) {
            EXPECT_EQ(error.code(), 11);
            return error.what();
        }
        return "(no failure)";
    }

    test::TemporaryDirectory folder;
    test::UpdatesSandbox sandbox{folder / "served"};
    platform::CurlHttpTransport transport;
    UpdateDownloader downloader{transport};
};

TEST_F(UpdateDownloaderTest, FetchFeed_FollowsRedirectsOnLoopback)
{
    EXPECT_EQ(downloader.fetchFeed(sandbox.url("/hop/3/feed.json"), nullptr), R"({"version":"2","url":"u"})");
}

TEST_F(UpdateDownloaderTest, FetchFeed_Failures_CarryTheTransportOrStatusText)
{
    // A 404 keeps the transport's status text, not the body the server sent.
    EXPECT_EQ(feedFailure(sandbox.url("/files/feed.json?status=404&body=gone")),
              "The requested URL returned error: 404");
    EXPECT_EQ(feedFailure(sandbox.url("/files/feed.json?status=500")), "The requested URL returned error: 500");
    // Eleven hops are one more than the ten redirects that are followed.
    EXPECT_EQ(feedFailure(sandbox.url("/hop/11/feed.json")), "Maximum (10) redirects followed");
    // Too large for a feed: refused while it arrives, whatever its length header says.
    platform::AppPaths::writeAtomically(folder / "served" / "big.json",
                                        std::string(UpdateDownloader::feedLimit + 1, ' '));
    // A chunked reply has no length header, so the limit applies as the bytes arrive. With a
    // length header, the same message appears within a longer text.
    EXPECT_EQ(feedFailure(sandbox.url("/files/big.json?chunked=1")), "Maximum file size exceeded");
    EXPECT_NE(feedFailure(sandbox.url("/files/big.json")).find("Maximum file size exceeded"), std::string::npos);
}

TEST_F(UpdateDownloaderTest, PlainHttpElsewhere_IsRefusedBeforeAnyRequest)
{
    const std::string elsewhere = "http://updates.northvale.example/app/postwick-latest.json";
    EXPECT_NE(feedFailure(elsewhere).find("is not allowed"), std::string::npos);
    // The sandbox saw no request at all, because the URL was refused before sending.
    EXPECT_TRUE(sandbox.requests().empty());
    // A redirect there is refused the same way, after the hop that named it.
    EXPECT_NE(feedFailure(sandbox.url("/away?to=" + elsewhere)).find("is not allowed"), std::string::npos);
    // Only the redirecting request reached the sandbox.
    EXPECT_EQ(sandbox.requests().size(), 1U);
}

TEST_F(UpdateDownloaderTest, ProbeSize_IsTheLastHopsLength)
{
    // The length comes from the last hop's HEAD reply, 10,000, not from the 77 named in the query.
    // A chunked reply or a missing file gives no size.
    EXPECT_EQ(downloader.probeSize(sandbox.url("/hop/3/update.zip?len=77"), nullptr), 10'000);
    EXPECT_EQ(downloader.probeSize(sandbox.url("/files/update.zip?chunked=1"), nullptr), std::nullopt);
    EXPECT_EQ(downloader.probeSize(sandbox.url("/files/missing.zip"), nullptr), std::nullopt);
    EXPECT_EQ(sandbox.requests().front(), "HEAD /hop/3/update.zip?len=77");
}

TEST_F(UpdateDownloaderTest, DownloadArchive_StreamsIntoTheFile)
{
    const fs::path dest = folder / "update.zip";
    // Two redirects and a chunked body still give all 10,000 bytes in the file.
    downloader.downloadArchive(sandbox.url("/hop/2/update.zip?chunked=1"), dest, nullptr);
    EXPECT_EQ(fs::file_size(dest), 10'000U);
    platform::AppPaths::writeAtomically(folder / "served" / "update.zip.sig", std::string(64, 's'));
    // The signature is served from update.zip.sig, and the archive URL is given with a query; the
    // expected result is its 64 bytes.
    EXPECT_EQ(downloader.fetchSignature(sandbox.url("/files/update.zip?x=1"), nullptr), std::string(64, 's'));
}

} // namespace
} // namespace postwick::updates
