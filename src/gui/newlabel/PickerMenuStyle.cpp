/*
 * A proxy style that sizes and paints the non-separator rows of a PickerMenu and leaves every
 * other element to the base style. Both methods read a row's text as a title and a second line
 * split at the newline, which is how PickerMenu::initStyleOption packs them. Both also lay out the
 * same columns: a margin, the check column, a square of m_square pixels for the picture, a gap,
 * then the text. The picture is fetched from the QAction under the row's centre. setSquare must be
 * called before the menu lays out, so that sizing and painting agree.
 */
#include "gui/newlabel/PickerMenuStyle.h"

#include <algorithm>

#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "gui/common/Theme.h"
#include "gui/newlabel/PickerMenu.h"

namespace postwick::gui::newlabel {
namespace {

// Horizontal layout constants in pixels, shared by sizing and painting; sizeFromContents counts
// the margin once on the left and three times on the right.
constexpr int margin = 6;
constexpr int checkColumn = 20;
constexpr int gap = 10;
// Space above and below the taller of the picture square and the text block.
constexpr int padding = 4;

// Returns the option as a menu item only for a real row; other option types and separators give
// null and fall through to the base style.
const QStyleOptionMenuItem* rowOption(const QStyleOption* option)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item || item->menuItemType == QStyleOptionMenuItem::Separator) {
        return nullptr;
    }
    return item;
}

} // namespace

QSize PickerMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                        const QWidget* widget) const
{
    const QStyleOptionMenuItem* item = type == CT_MenuItem ? rowOption(option) : nullptr;
    if (!item) {
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    }
    // "Priority Mail\n2 days" gives two lines; "Ground\n" gives an empty second line, which is
    // treated as a single line and adds no width or height.
    const QStringList lines = item->text.split(QLatin1Char('\n'));
    const QFontMetrics title(Theme::menuTitle());
    const QFontMetrics detail(Theme::menuDetail());
    int textWidth = title.horizontalAdvance(lines.value(0));
    int textHeight = title.height();
    if (lines.size() > 1 && !lines[1].isEmpty()) {
        textWidth = std::max(textWidth, detail.horizontalAdvance(lines[1]));
        textHeight += detail.height();
    }
    // With a square of 24 and text 100 wide: 6 + 20 + 24 + 10 + 100 + 18 = 178.
    const int width = margin + checkColumn + m_square + gap + textWidth + margin * 3;
    // The taller of the square and the text, plus 4 above and below; a square of 24 beside 32
    // pixels of text gives 40.
    const int height = std::max(m_square, textHeight) + 2 * padding;
    return {width, height};
}

void PickerMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const QStyleOptionMenuItem* item = element == CE_MenuItem ? rowOption(option) : nullptr;
    // Painting needs the PickerMenu to look up the row's picture; menu items of any other widget
    // are drawn by the base style.
    const auto* menu = qobject_cast<const PickerMenu*>(widget);
    if (!item || !menu) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect rect = item->rect;
    const bool highlighted = (item->state & State_Selected) && (item->state & State_Enabled);
    painter->save();
    if (highlighted) {
        painter->fillRect(rect, item->palette.highlight());
    }
    const QColor label = item->palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = label;
    // The second line uses the label colour at lower opacity, faded less when the row is
    // highlighted.
    secondary.setAlphaF(highlighted ? 0.8F : 0.55F);

    int x = rect.left() + margin;
    if (item->checked) {
        painter->setFont(Theme::menuTitle());
        painter->setPen(label);
        painter->drawText(QRect(x, rect.top(), checkColumn, rect.height()), Qt::AlignCenter, QStringLiteral("✓"));
    }
    x += checkColumn;
    // actionAt finds the row's action from the centre of its rect; if none is found the picture is
    // skipped but the text still draws.
    if (const QAction* action = menu->actionAt(rect.center())) {
        const QPixmap picture = PickerMenu::picture(*action);
        if (!picture.isNull()) {
            const QSizeF size = picture.deviceIndependentSize();
            // Centres the picture in the square across and in the row vertically by its
            // device-independent size, so a 32-pixel image at ratio 2 counts as 16.
            const QPointF topLeft(x + (m_square - size.width()) / 2.0,
                                  rect.top() + (rect.height() - size.height()) / 2.0);
            painter->drawPixmap(topLeft, picture);
        }
    }
    x += m_square + gap;

    const QStringList lines = item->text.split(QLatin1Char('\n'));
    const QFontMetrics titleMetrics(Theme::menuTitle());
    const QFontMetrics detailMetrics(Theme::menuDetail());
    const bool twoLines = lines.size() > 1 && !lines[1].isEmpty();
    const int blockHeight = titleMetrics.height() + (twoLines ? detailMetrics.height() : 0);
    // Centres the one- or two-line text block vertically in the row.
    int y = rect.top() + (rect.height() - blockHeight) / 2;
    // The text stops one margin short of the right edge; longer text is not elided.
    const int textWidth = rect.right() - x - margin;
    painter->setFont(Theme::menuTitle());
    painter->setPen(label);
    painter->drawText(QRect(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, lines.value(0));
    if (twoLines) {
        y += titleMetrics.height();
        painter->setFont(Theme::menuDetail());
        painter->setPen(secondary);
        painter->drawText(QRect(x, y, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, lines[1]);
    }
    // Pairs with save() so the font and pen set here do not carry over to the next item.
    painter->restore();
}

} // namespace postwick::gui::newlabel
