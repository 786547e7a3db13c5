/*
 * Checks the brand widgets, the logo, header and carrier tile, against images written for each
 * test into a temporary folder that the resource lookup is pointed at. Tests add SVG rectangles of
 * chosen sizes, then read back which image a widget shows, its size and font, or the colours of
 * its grabbed pixels. The folder starts empty, so a widget built before any image is added takes
 * its fallback.
 */
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include "gui/brand/AppResources.h"
#include "gui/brand/BrandHeader.h"
#include "gui/brand/CarrierButton.h"
#include "gui/brand/NVLogo.h"
#include "gui/common/Theme.h"
#include "support/TemporaryDirectory.h"

namespace postwick::gui::brand {
namespace {

// Images from a folder of the test's own, so that each case chooses which exist.
class BrandViewsTest : public ::testing::Test {
protected:
    void SetUp() override { brand::AppResources::setFolder(QString::fromStdString(m_folder.path().string())); }
    // Restores the built-in image folder for tests that run later.
    void TearDown() override { brand::AppResources::setFolder(QStringLiteral(":/images")); }

    // Writes a solid red SVG of the given size as <name>.svg; a failed open ends the helper
    // without writing.
    void addImage(const QString& name, int width, int height) const
    {
        QFile file(QString::fromStdString((m_folder / (name.toStdString() + ".svg")).string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                                  "<rect width=\"%1\" height=\"%2\" fill=\"#C00000\"/></svg>")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
    }

private:
    test::TemporaryDirectory m_folder;
};

TEST_F(BrandViewsTest, NVLogo_FallsBackToTheSecondImageThenToTheName)
{
    {
        const brand::NVLogo logo(44);
        EXPECT_EQ(logo.shownImage(), QString());
        EXPECT_EQ(logo.text(), QStringLiteral("Northvale"));
        EXPECT_EQ(logo.font().pixelSize(), 26); // 44 × 0.6
        EXPECT_EQ(logo.font().weight(), QFont::DemiBold);
        EXPECT_EQ(logo.font().styleHint(), QFont::Serif);
        EXPECT_EQ(logo.palette().color(QPalette::WindowText), QColor(Qt::white));
    }
    addImage(QStringLiteral("nv-logo"), 300, 100);
    {
        // A 300 by 100 image at height 44 scales to 132 wide.
        const brand::NVLogo logo(44);
        EXPECT_EQ(logo.shownImage(), QStringLiteral("nv-logo"));
        EXPECT_EQ(logo.size(), QSize(132, 44));
    }
    // With both images present the logo prefers nv_logo_2.
    addImage(QStringLiteral("nv_logo_2"), 200, 100);
    EXPECT_EQ(brand::NVLogo(44).shownImage(), QStringLiteral("nv_logo_2"));
}

TEST_F(BrandViewsTest, NVLogo_ImageTwoPixelsWideShowsTheName)
{
    // At height 44 this image would be 0.044 pixels wide, under one pixel, so the logo shows the
    // name instead.
    addImage(QStringLiteral("nv_logo_2"), 1, 1000);
    const brand::NVLogo logo(44);
    EXPECT_EQ(logo.shownImage(), QString());
    EXPECT_EQ(logo.text(), QStringLiteral("Northvale"));
}

TEST_F(BrandViewsTest, BrandHeader_EmptySubtitleLeavesNoGap)
{
    brand::BrandHeader header(QString(), nullptr);
    header.resize(1000, 80);
    header.show();
    auto* version = header.findChild<QLabel*>(QStringLiteral("versionLabel"));
    auto* subtitle = header.findChild<QLabel*>(QStringLiteral("subtitleLabel"));
    ASSERT_TRUE(version && subtitle);
    EXPECT_FALSE(subtitle->isVisible());
    // At its narrowest the header ends right after the version and its margin: no room or
    // spacing is kept for the missing subtitle.
    header.resize(header.minimumSizeHint().width(), 80);
    // Both sides count the last pixel column, as right() does, so the space after the version
    // label must equal the layout's right margin exactly.
    EXPECT_EQ(header.width() - 1 - version->geometry().right(), header.layout()->contentsMargins().right());
    header.resize(1000, 80);
    header.setSubtitle(QStringLiteral("TEST MODE"));
    // The subtitle shows only after a later layout pass, so the test waits for it to appear to the
    // right of the version.
    ASSERT_TRUE(QTest::qWaitFor([&] { return subtitle->isVisible() && subtitle->x() > version->geometry().right(); }));
    EXPECT_EQ(subtitle->text(), QStringLiteral("TEST MODE"));
    EXPECT_EQ(header.palette().color(QPalette::Window), QColor(0x1E, 0x2D, 0x52));
}

TEST_F(BrandViewsTest, CarrierButton_DisabledIgnoresClicksAndKeepsItsSelectionOutline)
{
    addImage(QStringLiteral("carrier"), 280, 74);
    int clicks = 0;
    // Built with both flags set, this tile does not count the click.
    brand::CarrierButton tile(QStringLiteral("carrier"), true, true, std::nullopt, [&clicks] { ++clicks; });
    tile.show();
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    const QImage drawn = tile.grab().toImage();
    // The 4-point accent outline along the top edge; the faded picture in the middle.
    EXPECT_EQ(drawn.pixelColor(70, 1).rgb(), Theme::accent().rgb());
    const QColor middle = drawn.pixelColor(70, 18);
    // Equal red and green at a point over the red image mean the picture is drawn without its
    // colour.
    EXPECT_EQ(middle.red(), middle.green()) << "grey, not red";

    // With both flags clear the same click reaches the callback.
    brand::CarrierButton enabled(QStringLiteral("carrier"), false, false, std::nullopt, [&clicks] { ++clicks; });
    enabled.show();
    QTest::mouseClick(&enabled, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(BrandViewsTest, CarrierButton_BadgeWithoutPicture)
{
    // No image of this name exists, so the tile has no picture and keeps its 140 by 37 size.
    brand::CarrierButton tile(QStringLiteral("no-such-tile"), false, false, QStringLiteral("Soon"));
    EXPECT_FALSE(tile.hasPicture());
    EXPECT_EQ(tile.badge(), QStringLiteral("Soon"));
    EXPECT_EQ(tile.size(), QSize(140, 37));
    const QImage drawn = tile.grab().toImage();
    // The badge's dark plate sits in the middle of the otherwise empty tile.
    const int background = drawn.pixelColor(8, 18).lightness();
    bool plate = false;
    // Looks along row 18, from x 40 to 99, for any pixel whose lightness is at least 40 below the
    // tile's left edge.
    for (int x = 40; x < 100; ++x) {
        plate = plate || drawn.pixelColor(x, 18).lightness() < background - 40;
    }
    EXPECT_TRUE(plate);
}

// A carrier not offered yet: its greyed tile still names the carrier, and its badge is read
// whole however long the support contact's name.
TEST_F(BrandViewsTest, CarrierButton_DisabledTileShowsItsNameAndTheWholeBadge)
{
    addImage(QStringLiteral("carrier"), 280, 74);
    const QFont badgeFont = Theme::sized(11, QFont::Black);
    // A short badge and one long enough to need more than the default width.
    for (const QString& badge : {QStringLiteral("Ask Dana"), QStringLiteral("Ask the developer running scripts/run")}) {
        brand::CarrierButton tile(QStringLiteral("carrier"), false, true, badge);
        tile.setCarrierName(QStringLiteral("DHL"));
        tile.show();
        const QImage drawn = tile.grab().toImage();
        int orangeLeft = drawn.width();
        int orangeRight = -1;
        int nameTop = drawn.height();
        int nameBottom = -1;
        for (int y = 0; y < drawn.height(); ++y) {
            // Skips 4 pixels at each side and sorts the rest into strong orange, taken as the
            // badge, and light neutral grey, taken as the name.
            for (int x = 4; x < drawn.width() - 4; ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                if (pixel.red() > 150 && pixel.red() - pixel.blue() > 100) {
                    orangeLeft = std::min(orangeLeft, x);
                    orangeRight = std::max(orangeRight, x);
                }
                else if (pixel.lightness() > 110 && std::abs(pixel.red() - pixel.blue()) < 30) {
                    nameTop = std::min(nameTop, y);
                    nameBottom = std::max(nameBottom, y);
                }
            }
        }
        const int advance = QFontMetrics(badgeFont).horizontalAdvance(badge);
        // The orange span plus 3 pixels of allowance must be at least the text's advance in the
        // 11-point Black badge font, so the badge is not clipped.
        EXPECT_GE(orangeRight - orangeLeft + 3, advance) << badge.toStdString() << " on a tile " << drawn.width();
        EXPECT_EQ(tile.height(), 37);
        // The tile keeps its height but may grow wider than 140 to fit a long badge.
        EXPECT_GE(tile.width(), 140);
        // The name in light grey, clear of the badge below it.
        ASSERT_GE(nameBottom, 0) << badge.toStdString();
        // At least 6 rows of light grey mean the carrier name is drawn, not a stray pixel.
        EXPECT_GE(nameBottom - nameTop, 6) << badge.toStdString();
    }
}

} // namespace
} // namespace postwick::gui::brand
