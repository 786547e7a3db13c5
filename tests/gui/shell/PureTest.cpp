// Rules without widgets: the launch fix-up of the windows and where a window goes on a screen.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QMargins>
#include <QRect>

#include "gui/shell/ScreenPlacement.h"
#include "gui/shell/WindowFixup.h"

namespace postwick::gui::shell {
namespace {

TEST(FixUpWindows, Table_WidensNarrowVisibleWindowsCentresVisibleOnesLeavesInvisibleOnes)
{
    // Every case uses the same 1920×1080 screen at the origin.
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* what;
        WindowState window;
        std::optional<QRect> expected;
    };
    // A case whose expected value is nullopt means the window is left untouched. For example, the
    // first window is widened to 1550 and centred at x = (1920 − 1550) / 2 = 185 and y = (1080 −
    // 900) / 2 = 90.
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
    // All the windows go through one call, and the results line up with the input by index.
    const auto fixed = fixUpWindows(windows, screen);
    ASSERT_EQ(fixed.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(fixed[i], cases[i].expected) << cases[i].what;
    }
}

TEST(FixUpWindows, ScreenNotAtOrigin_CentresOnThatScreen)
{
    const auto fixed = fixUpWindows({{true, QRect(0, 0, 800, 600)}}, QRect(1920, 40, 1920, 1040));
    // Centring adds the screen's offset: x = 1920 + (1920 − 1550) / 2 and y = 40 + (1040 − 600) /
    // 2. The 800-wide window is also widened to 1550.
    EXPECT_EQ(fixed.front(), QRect(1920 + 185, 40 + 220, 1550, 600));
}

TEST(PlacedInside, Table_FrameIncludedInsideTheAreaCentredShrunkWhenTooBig)
{
    // A 1920×1200 screen with a 30-point panel at its top; a title bar of 28 and borders of 1.
    const QRect area(0, 30, 1920, 1170);
    const QMargins frame(1, 28, 1, 1);
    struct Case {
        const char* what;
        QSize size;
        QMargins frame;
        QRect expected;
    };
    // The size is the client area, and the result keeps the client plus its frame inside the area.
    // For example, 700×920 with its frame is 702×949, so x = (1920 − 702) / 2 + 1 = 610 and y = 30
    // + ⌊(1170 − 949) / 2⌋ + 28. A height of 1141 plus 29 fills the 1170 exactly, and a width of
    // 2500 shrinks to 1920 − 2 = 1918.
    const std::vector<Case> cases{
        {"fits: centred, frame counted", {700, 920}, frame, QRect(610, 30 + 110 + 28, 700, 920)},
        {"exactly as tall as the area with its frame", {1000, 1141}, frame, QRect(460, 30 + 28, 1000, 1141)},
        {"taller than the area: shrunk to it", {1000, 1200}, frame, QRect(460, 30 + 28, 1000, 1141)},
        {"wider than the area: shrunk to it", {2500, 500}, frame, QRect(1, 30 + 320 + 28, 1918, 500)},
        {"no frame known: the area alone", {700, 920}, QMargins(), QRect(610, 30 + 125, 700, 920)},
    };
    for (const Case& c : cases) {
        const QRect placed = placedInside(c.size, c.frame, area);
        EXPECT_EQ(placed, c.expected) << c.what;
        // Whatever the case, the frame added back around the placed rectangle must stay within the
        // area.
        EXPECT_TRUE(area.contains(placed.marginsAdded(c.frame))) << c.what;
    }
}

TEST(PlacedInside, ScreenRightOfAnother_StaysOnThatScreen)
{
    const QRect placed = placedInside({1000, 800}, QMargins(2, 30, 2, 2), QRect(1920, 0, 1280, 800));
    // The frame adds 4 to the width and 32 to the height. So x = 1920 + (1280 − 1004) / 2 + 2, and
    // the 800 height shrinks to 800 − 32 below a 30 title bar.
    EXPECT_EQ(placed, QRect(1920 + 140, 30, 1000, 800 - 32));
}

} // namespace
} // namespace postwick::gui::shell
