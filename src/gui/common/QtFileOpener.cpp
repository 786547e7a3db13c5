#include "gui/common/QtFileOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace postwick::gui {

bool QtFileOpener::open(const std::string& path)
{
    // Only an existing local file: the path is never read as a URL with a scheme of its own.
    const QFileInfo file(QString::fromStdString(path));
    if (path.empty() || !file.isFile()) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace postwick::gui
