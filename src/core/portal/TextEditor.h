#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/portal/TextEdit.h"

namespace postwick::portal {

// One text editor as the scanner listener met it. A burst may still count on it after the focus
// has left it; once it is gone it reads as empty, takes no change and reports none.
class TextEditor {
public:
    virtual ~TextEditor() = default;
    // The same editor as `other`, and still there.
    [[nodiscard]] virtual bool sameAs(const TextEditor& other) const = 0;
    // Its whole text.
    [[nodiscard]] virtual std::string text() const = 0;
    // Puts `text` in place of bytes [begin, end) of text() through the editor's normal editing
    // path, so that its change signals fire.
    virtual void replace(std::size_t begin, std::size_t end, const std::string& text) = 0;
    // Calls `onEdit` with every later change of its text, whoever makes it, as it happens, until
    // the returned handle is let go.
    [[nodiscard]] virtual std::shared_ptr<void> watch(std::function<void(const TextEdit&)> onEdit) = 0;
};

} // namespace postwick::portal
