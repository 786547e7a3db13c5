#pragma once

#include "gui/common/UrlOpener.h"

namespace postwick::gui {

// Hands web pages to the desktop's browser.
class QtUrlOpener final : public UrlOpener {
public:
    bool open(const QString& url) override;
};

} // namespace postwick::gui
