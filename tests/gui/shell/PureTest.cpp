// Rules without widgets: the launch fix-up of the windows.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QRect>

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

} // namespace
} // namespace postwick::gui::shell
