/*
 * Builds a brand-coloured header row holding a logo, fixed product and version labels, an optional
 * subtitle and an optional trailing widget pushed to the right end. The constructor lays the row
 * out once. After that, only the subtitle label changes, through setSubtitle, which the
 * constructor also calls to set the subtitle's first text and visibility.
 */
#include "gui/brand/BrandHeader.h"

#include <QHBoxLayout>
#include <QLabel>

#include "gui/brand/AppResources.h"
#include "gui/brand/NVLogo.h"
#include "gui/common/Theme.h"

namespace postwick::gui::brand {
namespace {

// Plain text format shows the caller's text literally, never as rich text. The colour goes into
// the palette's WindowText role, which a label draws its text with.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

} // namespace

BrandHeader::BrandHeader(const QString& subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("brandHeader"));
    // Without auto-fill, the Window colour set below is never painted behind the row.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Theme::brand());
    setPalette(colours);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(8);
    row->addWidget(new NVLogo(44, this), 0, Qt::AlignVCenter);
    row->addWidget(makeLabel(QStringLiteral("Postwick"), Theme::title2(QFont::Bold), Qt::white,
                             QStringLiteral("productLabel"), this),
                   0, Qt::AlignVCenter);
    row->addWidget(makeLabel(QStringLiteral("Beta v5.9"), Theme::callout(QFont::Medium), Theme::white(0.7),
                             QStringLiteral("versionLabel"), this),
                   0, Qt::AlignVCenter);
    m_subtitle = makeLabel(QString(), Theme::callout(), Theme::white(0.75), QStringLiteral("subtitleLabel"), this);
    row->addWidget(m_subtitle, 0, Qt::AlignVCenter);
    // The stretch takes all spare width, so the trailing widget sits at the right end.
    row->addStretch(1);
    if (trailing != nullptr) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    setSubtitle(subtitle);
}

void BrandHeader::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    // Hidden rather than only emptied, because the layout skips hidden widgets together with their
    // spacing.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

} // namespace postwick::gui::brand
