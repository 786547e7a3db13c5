#include "gui/common/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace postwick::gui {

void QtClipboard::setText(const QString& text)
{
    // New mime data replaces every format the clipboard held, not only its text.
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace postwick::gui
