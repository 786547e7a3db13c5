/*
 * Paints a rate row by hand. The style first draws the background and selection with the text
 * removed. The price then goes at the right, and the name with an optional transit line fills the
 * rest, both elided to fit. sizeHint always leaves room for two lines, so rows with and without a
 * transit line are the same height.
 */
#include "gui/newlabel/RateRowDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>

#include "gui/common/Theme.h"
#include "gui/newlabel/RateListModel.h"

namespace postwick::gui::newlabel {
namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 6;

QFont nameFont()
{
    return Theme::body(QFont::Bold);
}

QFont priceFont()
{
    return Theme::tabularDigits(Theme::title3());
}

} // namespace

RateRowDelegate::RateRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void RateRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The copy is filled from the index through initStyleOption and then loses its text, so the
    // style draws only the background, focus and selection.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    // Falls back to the application style when the option carries no widget.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QColor label = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = label;
    secondary.setAlphaF(selected ? 0.8F : 0.55F);

    const QRect area = option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QString price = index.data(RateListModel::PriceRole).toString();
    const QFontMetrics priceMetrics(priceFont());
    const int priceWidth = priceMetrics.horizontalAdvance(price);

    painter->save();
    painter->setFont(priceFont());
    painter->setPen(label);
    // The price is drawn right-aligned across the full area; its width, measured above, keeps the
    // name clear of it.
    painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, price);

    const QString name = index.data(Qt::DisplayRole).toString();
    const QVariant transit = index.data(RateListModel::TransitRole);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics transitMetrics(Theme::caption());
    // Leaves 12 pixels before the price: an area 300 wide and a price 60 wide give 228. Very
    // narrow rows clamp to 0.
    const int textWidth = std::max(0, area.width() - priceWidth - 12);
    const int blockHeight = nameMetrics.height() + (transit.isValid() ? transitMetrics.height() : 0);
    // Centres the one- or two-line block; with no transit line the name sits mid-row in a row
    // still sized for two.
    int y = area.top() + (area.height() - blockHeight) / 2;
    painter->setFont(nameFont());
    painter->drawText(QRect(area.left(), y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(name, Qt::ElideRight, textWidth));
    if (transit.isValid()) {
        y += nameMetrics.height();
        painter->setFont(Theme::caption());
        painter->setPen(secondary);
        painter->drawText(QRect(area.left(), y, textWidth, transitMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          transitMetrics.elidedText(transit.toString(), Qt::ElideRight, textWidth));
    }
    painter->restore();
}

QSize RateRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Always counts both the name and the caption lines, and at least the price line, plus 6 above
    // and below; the width comes from the base delegate.
    const int text = QFontMetrics(nameFont()).height() + QFontMetrics(Theme::caption()).height();
    const int height = std::max(text, QFontMetrics(priceFont()).height()) + 2 * verticalPadding;
    return {QStyledItemDelegate::sizeHint(option, index).width(), height};
}

} // namespace postwick::gui::newlabel
