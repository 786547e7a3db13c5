#pragma once

#include <QString>

namespace postwick::gui {

// The system clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces everything the clipboard holds with this one text.
    virtual void setText(const QString& text) = 0;
};

} // namespace postwick::gui
