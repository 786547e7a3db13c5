#include "gui/mailinglog/DateTimeDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "core/logs/RefundBadge.h"
#include "gui/brand/SystemSymbols.h"
#include "gui/common/Theme.h"
#include "gui/mailinglog/MailingLogModel.h"

namespace postwick::gui::mailinglog {

namespace {

constexpr int kBadgeFontPixels = 9;
constexpr int kSpacing = 2;
constexpr int kRowSpacing = 4;

QColor colourOf(logs::RefundBadge::Colour colour)
{
    switch (colour) {
    case logs::RefundBadge::Colour::Orange:
        return Theme::orange();
    case logs::RefundBadge::Colour::Green:
        return QColor::fromRgbF(0.15F, 1.0F, 0.45F);
    case logs::RefundBadge::Colour::Red:
        break;
    }
    return Theme::red();
}

QFont badgeFont()
{
    return Theme::sized(kBadgeFontPixels, QFont::Bold);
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
    background.text.clear();
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    if (index.row() >= static_cast<int>(m_model.records().size())) {
        return;
    }
    const auto& record = m_model.records()[static_cast<std::size_t>(index.row())];
    const auto badge = logs::refundBadge(record.status);

    painter->save();
    const QRect area = option.rect.adjusted(4, 2, -4, -2);
    const QFontMetrics dateMetrics(option.font);
    const QFontMetrics badgeMetrics(badgeFont());
    const int badgeHeight = badge ? badgeMetrics.height() + 2 : 0;
    const int total = badgeHeight + (badge ? kSpacing : 0) + dateMetrics.height();
    int y = area.top() + std::max(0, (area.height() - total) / 2);
    if (badge) {
        const QColor colour = colourOf(badge->colour);
        const QString text = QString::fromStdString(badge->text);
        const QRect box(area.left(), y, badgeMetrics.horizontalAdvance(text) + 10, badgeHeight);
        QColor fill = colour;
        fill.setAlphaF(0.22F);
        QPainterPath rounded;
        rounded.addRoundedRect(box, 3, 3);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(rounded, fill);
        painter->setFont(badgeFont());
        painter->setPen(colour);
        painter->drawText(box, Qt::AlignCenter, text);
        y += badgeHeight + kSpacing;
    }
    int x = area.left();
    const int lineHeight = dateMetrics.height();
    if (record.isIntl) {
        const int size = lineHeight - 2;
        const QPixmap globe = brand::SystemSymbols::pixmap(QStringLiteral("globe.americas.fill"), size, Theme::teal(),
                                                           painter->device()->devicePixelRatioF());
        painter->drawPixmap(x, y + 1, globe);
        x += size + kRowSpacing;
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

QSize DateTimeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const int height = QFontMetrics(badgeFont()).height() + 2 + kSpacing + QFontMetrics(option.font).height() + 6;
    return {base.width(), std::max(base.height(), height)};
}

} // namespace postwick::gui::mailinglog
