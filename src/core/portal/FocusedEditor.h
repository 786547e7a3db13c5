#pragma once

#include <cstddef>
#include <string>

namespace postwick::portal {

// The text editor that has the keyboard focus at the moment of asking, as the scanner
// listener sees it.
class FocusedEditor {
public:
    virtual ~FocusedEditor() = default;
    // A text editor has the focus.
    [[nodiscard]] virtual bool present() const = 0;
    // Its whole text; "" when none has the focus.
    [[nodiscard]] virtual std::string text() const = 0;
    // Removes bytes [begin, end) of text() through the editor's normal editing path, so that
    // its change signals fire.
    virtual void remove(std::size_t begin, std::size_t end) = 0;
};

} // namespace postwick::portal
