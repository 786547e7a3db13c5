#include "core/updates/UpdateArchive.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "support/TemporaryDirectory.h"
#include "support/UpdateRelease.h"

namespace postwick::updates {
namespace {

namespace fs = std::filesystem;

// A download cut short anywhere: libarchive's zip reader fails some of these without any
// error text of its own (a header cut just past its first entry, for one).
TEST(UpdateArchiveTest, Extract_EveryCutOfARelease_UnpacksOrFailsWithAReason)
{
    const test::TemporaryDirectory folder;
    const fs::path whole = folder / "whole.zip";
    test::UpdateRelease::writeZip(whole, test::UpdateRelease::app("2.0"));
    const std::string bytes = *platform::AppPaths::readFile(whole);
    ASSERT_GT(bytes.size(), 100U);

    int failed = 0;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        // A new file each time: ext4 flushes a truncated file that is written again, slowly.
        const fs::path zip = folder / ("cut-" + std::to_string(length) + ".zip");
        std::ofstream(zip, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(length));
        const fs::path into = folder / ("unpacked-" + std::to_string(length));
        fs::create_directory(into);
        try {
            (void)UpdateArchive::extract(zip, into);
        }
        catch (const PostwickError& error) {
            ++failed;
            EXPECT_EQ(error.code(), 10);
            const std::string text = error.what();
            EXPECT_EQ(text.rfind("The update ", 0), 0U) << text;
            EXPECT_NE(text.back(), ' ') << "no reason given: " << text;
        }
    }
    EXPECT_GT(failed, 0);
}

} // namespace
} // namespace postwick::updates
