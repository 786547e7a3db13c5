#pragma once

#include <memory>

#include "core/portal/TextEditor.h"

namespace postwick::portal {

// The text editor that has the keyboard focus at the moment of asking, as the scanner
// listener sees it.
class FocusedEditor {
public:
    virtual ~FocusedEditor() = default;
    // The editor with the focus now; null when none has it.
    [[nodiscard]] virtual std::shared_ptr<TextEditor> editor() const = 0;
};

} // namespace postwick::portal
