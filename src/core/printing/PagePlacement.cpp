/*
 * Places one page on the paper: a quarter turn when orientations differ, then a scale capped at 1
 * so it only shrinks, then centring.
 */
#include "core/printing/PagePlacement.h"

#include <algorithm>
#include <utility>

namespace postwick::printing {

PagePlacement PagePlacement::fit(double pageWidth, double pageHeight, double paperWidth, double paperHeight)
{
    PagePlacement placement;
    // NaN sizes also land here, and std::max(0.0, NaN) yields 0.0, so they come out as zero.
    if (!(pageWidth > 0 && pageHeight > 0 && paperWidth > 0 && paperHeight > 0)) {
        placement.width = std::max(0.0, pageWidth);
        placement.height = std::max(0.0, pageHeight);
        return placement;
    }
    // A square counts as upright.
    placement.rotated = (pageWidth > pageHeight) != (paperWidth > paperHeight);
    if (placement.rotated) {
        std::swap(pageWidth, pageHeight);
    }
    // For an 8.5 × 11 page on 4 × 6 paper, the scale is min(1, 0.47, 0.55) = 0.47, which gives a 4
    // × 5.18 box at y 0.41.
    placement.scale = std::min({1.0, paperWidth / pageWidth, paperHeight / pageHeight});
    placement.width = pageWidth * placement.scale;
    placement.height = pageHeight * placement.scale;
    placement.x = (paperWidth - placement.width) / 2;
    placement.y = (paperHeight - placement.height) / 2;
    return placement;
}

} // namespace postwick::printing
