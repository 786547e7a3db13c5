// Rules without widgets: the launch fix-up of the windows and the image cache.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QRect>

#include "gui/shell/AppResources.h"
#include "gui/shell/SystemSymbols.h"
#include "gui/shell/WindowFixup.h"

namespace postwick::gui::shell {
namespace {

TEST(FixUpWindows, Table_WidensNarrowVisibleWindowsCentresVisibleOnesLeavesInvisibleOnes)
{
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* what;
        WindowState window;
        std::optional<QRect> expected;
    };
    const std::vector<Case> cases{
        {"1549 wide: widened, height kept, centred", {true, QRect(10, 20, 1549, 900)}, QRect(185, 90, 1550, 900)},
        {"1550 wide: size kept, centred", {true, QRect(0, 0, 1550, 1020)}, QRect(185, 30, 1550, 1020)},
        {"wider than 1550: size kept, centred", {true, QRect(5, 5, 1600, 600)}, QRect(160, 240, 1600, 600)},
        {"invisible and narrow: untouched", {false, QRect(10, 20, 400, 300)}, std::nullopt},
        {"wider and taller than the screen: clamped", {true, QRect(0, 0, 2500, 1400)}, QRect(0, 0, 1920, 1080)},
    };
    std::vector<WindowState> windows;
    for (const Case& c : cases) {
        windows.push_back(c.window);
    }
    const auto fixed = fixUpWindows(windows, screen);
    ASSERT_EQ(fixed.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(fixed[i], cases[i].expected) << cases[i].what;
    }
}

TEST(FixUpWindows, ScreenNotAtOrigin_CentresOnThatScreen)
{
    const auto fixed = fixUpWindows({{true, QRect(0, 0, 800, 600)}}, QRect(1920, 40, 1920, 1040));
    EXPECT_EQ(fixed.front(), QRect(1920 + 185, 40 + 220, 1550, 600));
}

class AppResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { AppResources::setFolder(QStringLiteral(":/images")); }
};

TEST_F(AppResourcesTest, Image_KnownAndUnknownNames)
{
    EXPECT_EQ(AppResources::image(QStringLiteral("icon")), QStringLiteral(":/images/icon.svg"));
    EXPECT_EQ(AppResources::image(QStringLiteral("no-such-image")), std::nullopt);
    EXPECT_EQ(AppResources::image(QStringLiteral("../images/icon")), std::nullopt);
}

TEST_F(AppResourcesTest, NsImage_SameWholePixelSizeSharesOneDecode)
{
    const auto first = AppResources::nsImage(QStringLiteral("nv_logo_2"), 280.0);
    const auto second = AppResources::nsImage(QStringLiteral("nv_logo_2"), 280.9);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->cacheKey(), second->cacheKey());
    EXPECT_EQ(AppResources::cachedImageCount(), 1U);
    EXPECT_EQ(std::max(first->width(), first->height()), 280);
}

TEST_F(AppResourcesTest, NsImage_TwoSizesAreTwoEntries)
{
    const auto large = AppResources::nsImage(QStringLiteral("nv_logo_2"), 440);
    const auto small = AppResources::nsImage(QStringLiteral("nv_logo_2"), 280);
    ASSERT_TRUE(large && small);
    EXPECT_EQ(AppResources::cachedImageCount(), 2U);
    EXPECT_NE(large->cacheKey(), small->cacheKey());
    EXPECT_EQ(std::max(large->width(), large->height()), 440);
}

TEST_F(AppResourcesTest, NsImage_MissingNameGivesNothingAndIsNotCached)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(AppResources::nsImage(QStringLiteral("no-such-image"), 100), std::nullopt);
    }
    EXPECT_EQ(AppResources::cachedImageCount(), 0U);
}

TEST_F(AppResourcesTest, SystemSymbols_EverySymbolInTheTableHasItsIcon)
{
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
} // namespace postwick::gui::shell
