/*
 * Checks PagePlacement::fit, which places a page on a sheet of paper: a page is turned when that
 * suits the paper better, shrunk by its tighter side when too large, never enlarged, and centred
 * on the paper.
 */
#include "core/printing/PagePlacement.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using postwick::printing::PagePlacement;

// Worked: a 1224 × 1584 page on Letter needs 612 / 1224 = 0.5 across and 792 / 1584 = 0.5 down.
// The 300 × 1584 page takes the smaller factor 0.5, becomes 150 wide and sits at (612 − 150) / 2 =
// 231.
TEST(PagePlacementTest, Fit_ShrinksTurnsAndCentresNeverEnlarges)
{
    struct Case {
        std::string what;
        double pageWidth, pageHeight, paperWidth, paperHeight;
        PagePlacement expected;
    };
    // US Letter is 612 × 792 points, a 4 × 6 label 288 × 432.
    const std::vector<Case> cases{
        {"small page kept at its size, centred", 288, 432, 612, 792, {false, 1, 162, 180, 288, 432}},
        {"exact fit", 612, 792, 612, 792, {false, 1, 0, 0, 612, 792}},
        {"landscape page on portrait paper turned", 432, 288, 612, 792, {true, 1, 162, 180, 288, 432}},
        {"portrait page on landscape paper turned", 288, 432, 792, 612, {true, 1, 180, 162, 432, 288}},
        {"large page shrunk by its tighter side", 1224, 1584, 612, 792, {false, 0.5, 0, 0, 612, 792}},
        {"wide page turned then shrunk", 1584, 1224, 612, 792, {true, 0.5, 0, 0, 612, 792}},
        {"narrow tall page shrunk by its height", 300, 1584, 612, 792, {false, 0.5, 231, 0, 150, 792}},
        {"square page on landscape paper turned", 500, 500, 800, 400, {true, 0.8, 200, 0, 400, 400}},
        {"no area", 0, 432, 612, 792, {false, 1, 0, 0, 0, 432}},
    };
    for (const Case& c : cases) {
        // The label case is offset by (612 − 288) / 2 = 162 and (792 − 432) / 2 = 180. The turned
        // 500 square on 800 × 400 paper is scaled by 400 / 500 = 0.8 and offset by (800 − 400) / 2
        // = 200.
        EXPECT_EQ(PagePlacement::fit(c.pageWidth, c.pageHeight, c.paperWidth, c.paperHeight), c.expected) << c.what;
    }
}
