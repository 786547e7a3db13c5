/*
 * Paints the mailing log's Date/Time cell by hand from the model's records. It draws the style's
 * item background with the text removed, then an optional refund badge, then a line with a globe
 * for international records, "TEST" for test-mode ones and the model's formatted date. layoutOf
 * computes all positions. paint and helpEvent both call it with the same inputs, so the globe's
 * tooltip area matches where the globe is drawn. sizeHint leaves room for a badge on every row,
 * and columnWidth measures the widest cell that a given font can produce.
 */
#include "gui/mailinglog/DateTimeDelegate.h"

#include <algorithm>
#include <chrono>

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "core/logs/RefundBadge.h"
#include "gui/brand/SystemSymbols.h"
#include "gui/common/Theme.h"
#include "gui/mailinglog/MailingLogModel.h"

namespace postwick::gui::mailinglog {

namespace {

// Badge font size in pixels, the gap between the badge and the line below it, and the gap between
// the parts of that line.
constexpr int kBadgeFontPixels = 9;
constexpr int kSpacing = 2;
constexpr int kRowSpacing = 4;

QColor colourOf(logs::RefundBadge::Colour colour)
{
    switch (colour) {
    case logs::RefundBadge::Colour::Orange:
        return Theme::orange();
    case logs::RefundBadge::Colour::Green:
        // Green uses a colour of its own rather than one from the Theme.
        return QColor::fromRgbF(0.15F, 1.0F, 0.45F);
    case logs::RefundBadge::Colour::Red:
        // Red leaves the switch and takes the red return below it.
        break;
    }
    return Theme::red();
}

QFont badgeFont()
{
    return Theme::sized(kBadgeFontPixels, QFont::Bold);
}

// Where the cell's parts go: the badge (when there is one) above the line of globe, "TEST"
// and date, the two centred together.
struct CellLayout {
    QRect area;
    int badgeHeight = 0;
    int lineTop = 0;
    int lineHeight = 0;
    QRect globe;
};

CellLayout layoutOf(const QRect& rect, const QFont& font, bool hasBadge)
{
    CellLayout layout;
    // The parts are inset 4 px on each side and 2 px at top and bottom.
    layout.area = rect.adjusted(4, 2, -4, -2);
    layout.lineHeight = QFontMetrics(font).height();
    layout.badgeHeight = hasBadge ? QFontMetrics(badgeFont()).height() + 2 : 0;
    const int total = layout.badgeHeight + (hasBadge ? kSpacing : 0) + layout.lineHeight;
    layout.lineTop = layout.area.top() + std::max(0, (layout.area.height() - total) / 2) +
                     (hasBadge ? layout.badgeHeight + kSpacing : 0);
    // The globe is a square 2 px shorter than the line, moved down 1 px so it sits centred on the
    // line.
    const int size = layout.lineHeight - 2;
    layout.globe = QRect(layout.area.left(), layout.lineTop + 1, size, size);
    return layout;
}

} // namespace

DateTimeDelegate::DateTimeDelegate(const MailingLogModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

void DateTimeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The text is cleared so the style paints only the background and selection; all text is drawn
    // below.
    background.text.clear();
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    // A row with no record gets only the background.
    if (index.row() >= static_cast<int>(m_model.records().size())) {
        return;
    }
    const auto& record = m_model.records()[static_cast<std::size_t>(index.row())];
    const auto badge = logs::refundBadge(record.status);

    // Saved and restored so the font, pen and antialiasing set here do not reach other painting.
    painter->save();
    const CellLayout layout = layoutOf(option.rect, option.font, badge.has_value());
    const QRect& area = layout.area;
    const int y = layout.lineTop;
    if (badge) {
        const QColor colour = colourOf(badge->colour);
        const QString text = QString::fromStdString(badge->text);
        // The badge's bottom edge sits kSpacing above the line; its width is the text plus 10 px
        // of padding.
        const QRect box(area.left(), y - kSpacing - layout.badgeHeight,
                        QFontMetrics(badgeFont()).horizontalAdvance(text) + 10, layout.badgeHeight);
        QColor fill = colour;
        fill.setAlphaF(0.22F);
        QPainterPath rounded;
        rounded.addRoundedRect(box, 3, 3);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(rounded, fill);
        painter->setFont(badgeFont());
        painter->setPen(colour);
        painter->drawText(box, Qt::AlignCenter, text);
    }
    int x = area.left();
    const int lineHeight = layout.lineHeight;
    if (record.isIntl) {
        const QPixmap globe = brand::SystemSymbols::pixmap(QStringLiteral("globe.americas.fill"), layout.globe.width(),
                                                           Theme::teal(), painter->device()->devicePixelRatioF());
        painter->drawPixmap(layout.globe.topLeft(), globe);
        // Each part moves x on, so TEST or the date starts at the area's left edge when the parts
        // before it are absent.
        x += layout.globe.width() + kRowSpacing;
    }
    if (record.testMode) {
        const QFont testFont = Theme::caption2(QFont::Bold);
        painter->setFont(testFont);
        painter->setPen(Theme::orange());
        const QString test = QStringLiteral("TEST");
        painter->drawText(QRect(x, y, area.right() - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, test);
        x += QFontMetrics(testFont).horizontalAdvance(test) + kRowSpacing;
    }
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(x, y, area.right() - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      m_model.dates().value(index.row()));
    painter->restore();
}

bool DateTimeDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    // Only tooltips over rows that have a record are handled here; every other event goes to the
    // base class.
    if (event != nullptr && event->type() == QEvent::ToolTip && index.isValid() &&
        index.row() < static_cast<int>(m_model.records().size())) {
        const auto& record = m_model.records()[static_cast<std::size_t>(index.row())];
        const bool hasBadge = logs::refundBadge(record.status).has_value();
        // The same layout inputs as paint, so the tested rectangle is the one the globe was drawn
        // in.
        if (record.isIntl && layoutOf(option.rect, option.font, hasBadge).globe.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("International shipment"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QSize DateTimeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // Every row gets room for a badge, so all rows share one height. With a badge line of 13 and a
    // text line of 16: 13 + 2 + 16 + 6 = 37.
    const int height = QFontMetrics(badgeFont()).height() + 2 + kSpacing + QFontMetrics(option.font).height() + 6;
    return {base.width(), std::max(base.height(), height)};
}

int DateTimeDelegate::columnWidth(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The widest date the column can show, as the list formats them, every digit made the
    // font's widest.
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        // Only a strictly wider digit replaces the current choice, so on a tie the lower digit is
        // kept.
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest)) {
            widest = QLatin1Char(digit);
        }
    }
    // Each hour of a day, so that the two-digit hours of both halves are among them in any
    // time zone.
    const std::chrono::system_clock::time_point day = std::chrono::sys_days{std::chrono::December / 28 / 2026};
    int date = 0;
    // Every hour of one fixed day, formatted exactly as the list formats dates.
    for (int hour = 0; hour < 24; ++hour) {
        QString text = MailingLogModel::formatDate(day + std::chrono::hours(hour));
        for (QChar& character : text) {
            if (character.isDigit()) {
                // With every digit made the widest one, the measured width is at least that of any
                // date with the same shape.
                character = widest;
            }
        }
        date = std::max(date, metrics.horizontalAdvance(text));
    }
    // Matches layoutOf's globe size when the given font is the cell's font.
    const int globe = metrics.height() - 2;
    const int test = QFontMetrics(Theme::caption2(QFont::Bold)).horizontalAdvance(QStringLiteral("TEST"));
    // The cell's margins (4 each side), the gaps between its parts and a point to spare.
    return 4 + globe + kRowSpacing + test + kRowSpacing + date + 4 + 1;
}

} // namespace postwick::gui::mailinglog
