#pragma once

#include <optional>
#include <string>
#include <vector>

namespace postwick::label {

// A pull-down menu as the screen draws it: the face, then the listed rows. The rules decide
// every text, icon, size, code and check mark; the widget only draws them.
struct PullDownMenu {
    struct Face {
        std::string title;
        std::optional<std::string> icon; // image resource name
        int iconSize = 0;                // points, square
    };
    struct Row {
        bool separator = false;
        std::string title;
        std::string secondLine; // empty when the row has none
        std::optional<std::string> icon;
        int iconSize = 0;
        std::string code; // what a pick hands back
        bool checked = false;

        friend bool operator==(const Row&, const Row&) = default;
    };

    Face face;
    std::vector<Row> rows;
};

} // namespace postwick::label
