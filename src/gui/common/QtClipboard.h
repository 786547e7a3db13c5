#pragma once

#include "gui/common/Clipboard.h"

namespace postwick::gui {

// The application's QClipboard.
class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
};

} // namespace postwick::gui
