/*
 * Paints the Date/Time cell of the master log. The style first draws the cell's background and
 * selection with the text removed. Then, when the model's TestRole is true, the delegate writes a
 * bold orange "TEST" badge, and the date after it, elided to the room that is left. Text and font
 * come from the model through initStyleOption.
 */
#include "gui/masterlog/MasterLogDateDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "gui/common/Theme.h"
#include "gui/masterlog/MasterLogTableModel.h"

namespace postwick::gui::masterlog {

MasterLogDateDelegate::MasterLogDateDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void MasterLogDateDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString date = item.text;
    // The row's background and selection as the style draws them, without the text.
    item.text.clear();
    // Falls back to the application's style when the option names no widget.
    const QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    // Narrow margins: the fixed column just holds the badge and the longest date and time.
    QRect area = item.rect.adjusted(3, 0, -1, 0);
    painter->save();
    if (index.data(MasterLogTableModel::TestRole).toBool()) {
        const QFont badgeFont = Theme::caption2(QFont::Bold);
        const QString badge = QStringLiteral("TEST");
        painter->setFont(badgeFont);
        painter->setPen(Theme::orange());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, badge);
        // Moves the date past the badge plus gap: a 30-pixel badge starts the date 34 pixels
        // further right.
        area.setLeft(area.left() + QFontMetrics(badgeFont).horizontalAdvance(badge) + gap);
    }
    painter->setFont(item.font);
    // Picks the highlighted text colour on a selected row, so the date stays readable on the
    // selection background.
    painter->setPen(
        item.palette.color(item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                      item.fontMetrics.elidedText(date, Qt::ElideRight, area.width()));
    // Restoring keeps this cell's font and pen from carrying over to the next cell drawn with the
    // same painter.
    painter->restore();
}

} // namespace postwick::gui::masterlog
