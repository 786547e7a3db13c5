/*
 * Runs posted work on the context object's thread through a queued call, on a later event-loop
 * turn.
 */
#include "gui/common/QtExecutor.h"

#include <QMetaObject>

namespace postwick::gui {

QtExecutor::QtExecutor(QObject* context)
    : m_context(context)
{
}

void QtExecutor::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

} // namespace postwick::gui
