#pragma once

namespace postwick::printing {

// Where one document page goes on the paper: turned a quarter when the page and the paper
// lie in different orientations, shrunk to fit but never enlarged, centred. Every length is
// in the same unit (the paper's).
struct PagePlacement {
    bool rotated = false;
    double scale = 1;
    // The page's box on the paper after turning and scaling.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // A page or paper without area is placed unscaled at the paper's origin.
    [[nodiscard]] static PagePlacement fit(double pageWidth, double pageHeight, double paperWidth, double paperHeight);

    friend bool operator==(const PagePlacement&, const PagePlacement&) = default;
};

} // namespace postwick::printing
