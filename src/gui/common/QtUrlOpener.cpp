/*
 * Opens a URL in the desktop browser only when UrlRules accepts it as a web page and it parses
 * strictly, with a host.
 */
#include "gui/common/QtUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/platform/UrlRules.h"

namespace postwick::gui {

bool QtUrlOpener::open(const QString& url)
{
    if (!platform::isWebPageUrl(url.toStdString())) {
        return false;
    }
    const QUrl page(url, QUrl::StrictMode);
    return page.isValid() && !page.host().isEmpty() && QDesktopServices::openUrl(page);
}

} // namespace postwick::gui
