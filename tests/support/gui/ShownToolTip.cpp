/*
 * Reads the tool tip a view shows by sending its viewport the help event that a hover would send.
 * When the tip looks like markup, it is rendered to plain text.
 */
#include "support/gui/ShownToolTip.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

namespace postwick::test {

QString shownToolTip(QAbstractItemView& view, const QModelIndex& index)
{
    return shownToolTip(view, view.visualRect(index).center());
}

QString shownToolTip(QAbstractItemView& view, const QPoint& at)
{
    // Hiding any earlier tip first means a cell with no tip reads as empty, not as the previous
    // tip's text.
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &event);
    const QString tip = QToolTip::text();
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText();
}

} // namespace postwick::test
