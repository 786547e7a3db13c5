// The image cache and the symbol table, without widgets.
#include "gui/brand/AppResources.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include <QPixmap>

#include "gui/brand/SystemSymbols.h"

namespace postwick::gui::brand {
namespace {

class AppResourcesTest : public ::testing::Test {
protected:
    // Every test reads from the built-in Qt resource folder; the cache counts checked below start
    // at zero in each test.
    void SetUp() override { AppResources::setFolder(QStringLiteral(":/images")); }
};

TEST_F(AppResourcesTest, Image_KnownAndUnknownNames)
{
    EXPECT_EQ(AppResources::image(QStringLiteral("icon")), QStringLiteral(":/images/icon.svg"));
    EXPECT_EQ(AppResources::image(QStringLiteral("no-such-image")), std::nullopt);
    // A name with a path part is refused rather than resolved outside the folder.
    EXPECT_EQ(AppResources::image(QStringLiteral("../images/icon")), std::nullopt);
}

TEST_F(AppResourcesTest, NsImage_SameWholePixelSizeSharesOneDecode)
{
    const auto first = AppResources::nsImage(QStringLiteral("nv_logo_2"), 280.0);
    // 280.0 and 280.9 fall on the same whole pixel size, so both calls get one cached decode,
    // scaled so its longer side is 280.
    const auto second = AppResources::nsImage(QStringLiteral("nv_logo_2"), 280.9);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->cacheKey(), second->cacheKey());
    EXPECT_EQ(AppResources::cachedImageCount(), 1U);
    EXPECT_EQ(std::max(first->width(), first->height()), 280);
}

TEST_F(AppResourcesTest, NsImage_TwoSizesAreTwoEntries)
{
    // Two pixel sizes of one image are decoded and cached separately.
    const auto large = AppResources::nsImage(QStringLiteral("nv_logo_2"), 440);
    const auto small = AppResources::nsImage(QStringLiteral("nv_logo_2"), 280);
    ASSERT_TRUE(large && small);
    EXPECT_EQ(AppResources::cachedImageCount(), 2U);
    EXPECT_NE(large->cacheKey(), small->cacheKey());
    EXPECT_EQ(std::max(large->width(), large->height()), 440);
}

TEST_F(AppResourcesTest, NsImage_MissingNameGivesNothingAndIsNotCached)
{
    // Asked twice, a missing name still stays out of the cache.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(AppResources::nsImage(QStringLiteral("no-such-image"), 100), std::nullopt);
    }
    EXPECT_EQ(AppResources::cachedImageCount(), 0U);
}

TEST_F(AppResourcesTest, SystemSymbols_EverySymbolInTheTableHasItsIcon)
{
    // Each listed symbol must map to a resource the image lookup finds, and draw at the requested
    // height of 19.
    for (const char* symbol :
         {"plus.square.on.square", "list.bullet.rectangle", "cloud", "gearshape", "doc.text.viewfinder",
          "rectangle.portrait.and.arrow.right", "qrcode.viewfinder", "arrow.triangle.2.circlepath", "doc.on.doc",
          "safari", "square.and.arrow.up", "printer"}) {
        const auto resource = SystemSymbols::resourceName(QString::fromLatin1(symbol));
        ASSERT_TRUE(resource) << symbol;
        EXPECT_TRUE(AppResources::image(*resource)) << symbol;
        const QPixmap drawn = SystemSymbols::pixmap(QString::fromLatin1(symbol), 19, Qt::white);
        EXPECT_EQ(drawn.height(), 19) << symbol;
    }
    EXPECT_EQ(SystemSymbols::resourceName(QStringLiteral("no.such.symbol")), std::nullopt);
}

} // namespace
} // namespace postwick::gui::brand
