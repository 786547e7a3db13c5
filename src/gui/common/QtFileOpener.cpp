#include "gui/common/QtFileOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

namespace postwick::gui {

bool QtFileOpener::open(const std::string& path)
{
    // The label printer runs on a worker thread; the desktop services belong to the main one.
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() != app->thread()) {
        bool opened = false;
        QMetaObject::invokeMethod(
            app, [this, &path] { return open(path); }, Qt::BlockingQueuedConnection, &opened);
        return opened;
    }
    // Only an existing local file: the path is never read as a URL with a scheme of its own.
    const QFileInfo file(QString::fromStdString(path));
    if (path.empty() || !file.isFile()) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace postwick::gui
