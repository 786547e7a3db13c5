/*
 * Lays out its items in lines from left to right, and owns the item list it is given. Both
 * setGeometry and heightForWidth go through arrange. arrange breaks the items into lines by their
 * minimum widths, then narrows each line's items from their preferred widths toward those
 * minimums. With apply false it only measures, so the height a parent is promised and the geometry
 * later set come from the same arithmetic. Empty items take neither room nor spacing anywhere.
 */
#include "gui/common/FlowLayout.h"

#include <algorithm>
#include <vector>

#include <QWidget>

namespace postwick::gui {

namespace {

// The height an item takes at that width.
int heightAt(const QLayoutItem& item, int width)
{
    // Items without height-for-width keep their preferred height at any width.
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

} // namespace

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, so each one taken out is deleted here.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // Only the width matters here; with apply false no item is moved.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    QSize size(0, 0);
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            const QSize hint = item->sizeHint();
            size.rwidth() += hint.width();
            size.setHeight(std::max(size.height(), hint.height()));
            ++shown;
        }
    }
    // n shown items have n - 1 gaps between them.
    size.rwidth() += std::max(0, shown - 1) * spacingOf(m_horizontalSpacing, QStyle::PM_LayoutHorizontalSpacing);
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize size(0, 0);
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::spacingOf(int spacing, QStyle::PixelMetric metric) const
{
    // A non-negative spacing is used as given. A negative one falls back to the parent widget's
    // style metric, then to a parent layout's spacing (never below zero), then to zero.
    if (spacing >= 0) {
        return spacing;
    }
    if (const auto* widget = qobject_cast<const QWidget*>(parent())) {
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    if (const auto* layout = qobject_cast<const QLayout*>(parent())) {
        return std::max(0, layout->spacing());
    }
    return 0;
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const int horizontal = spacingOf(m_horizontalSpacing, QStyle::PM_LayoutHorizontalSpacing);
    const int vertical = spacingOf(m_verticalSpacing, QStyle::PM_LayoutVerticalSpacing);
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        int hint;
        int least;
        int width = 0;
        int height = 0;
    };

    // An item starts a new line where even the line's minimums leave it no room.
    std::vector<std::vector<Placed>> lines;
    int least = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const int itemLeast = item->minimumSize().width();
        // The preferred width is raised to the minimum, so an item's slack (hint minus least) is
        // never negative.
        const Placed placed{item, std::max(itemLeast, item->sizeHint().width()), itemLeast};
        // The first item always opens a line, so an item wider than the area still gets a line of
        // its own.
        if (lines.empty() || least + horizontal + itemLeast > area.width()) {
            lines.emplace_back();
            least = itemLeast;
        }
        else {
            least += horizontal + itemLeast;
        }
        lines.back().push_back(placed);
    }

    int y = area.y();
    for (std::vector<Placed>& line : lines) {
        // Each takes its preferred width; where the line is short of it, each gives up its share
        // of the shortfall, in proportion to how far it can narrow.
        int wanted = horizontal * static_cast<int>(line.size() - 1);
        int slack = 0;
        for (const Placed& placed : line) {
            wanted += placed.hint;
            slack += placed.hint - placed.least;
        }
        // Clamping to the slack keeps every item at or above its minimum even when the line stays
        // too wide. An item alone on a line wider than the area gets exactly its minimum.
        const int shortfall = std::clamp(wanted - area.width(), 0, slack);
        int slackBefore = 0;
        int height = 0;
        for (Placed& placed : line) {
            // Each cut is the difference of rounded running totals, so the cuts add up to exactly
            // the shortfall. Example: hints 100 and 80, minimums 60 and 40, spacing 10, width 150
            // gives wanted 190, slack 80 and shortfall 40. The first item becomes 80, the second
            // 80 - (40 - 20) = 60, and 80 + 10 + 60 = 150.
            const int cutBefore = slack > 0 ? shortfall * slackBefore / slack : 0;
            slackBefore += placed.hint - placed.least;
            const int cutAfter = slack > 0 ? shortfall * slackBefore / slack : 0;
            placed.width = placed.hint - (cutAfter - cutBefore);
            placed.height = heightAt(*placed.item, placed.width);
            height = std::max(height, placed.height);
        }
        if (apply) {
            int x = area.x();
            for (const Placed& placed : line) {
                // Shorter items are centred within the line's height.
                placed.item->setGeometry(QRect(x, y + (height - placed.height) / 2, placed.width, placed.height));
                x += placed.width + horizontal;
            }
        }
        y += height + vertical;
    }
    // y ends one vertical spacing past the last line, which is taken off here.
    const int used = lines.empty() ? 0 : y - area.y() - vertical;
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}

} // namespace postwick::gui
