#pragma once

#include <QString>

namespace postwick::gui {

// Opens a web page in the user's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens only an http or https URL with a host (platform::isWebPageUrl); anything else
    // is ignored. Returns whether the URL was handed to the browser.
    virtual bool open(const QString& url) = 0;
};

} // namespace postwick::gui
