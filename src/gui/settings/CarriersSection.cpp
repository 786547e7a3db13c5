/*
 * Lays out a fixed column of three carrier rows, each a symbol, a name and a note, with nothing
 * bound to data. A local helper builds each row into the column. USPS gets a green check mark and
 * a bold name with a note. FedEx and DHL are greyed, one with an orange "In Development" label and
 * one with a coming-soon badge.
 */
#include "gui/settings/CarriersSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/brand/ComingSoonBadge.h"
#include "gui/common/Theme.h"
#include "gui/settings/SectionWidgets.h"

namespace postwick::gui::settings {

CarriersSection::CarriersSection(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    // Captures the column by reference and runs only inside the constructor. The note is added as
    // given, so a row can take a label or a badge.
    const auto addRow = [&](const QString& symbol, const QColor& symbolColour, const QString& name,
                            const QFont& nameFont, const QColor& nameColour, QWidget* note) {
        auto* row = new QHBoxLayout;
        row->addWidget(textLabel(symbol, Theme::body(), symbolColour, this));
        auto* title = textLabel(name, nameFont, nameColour, this);
        // All three titles share this object name.
        title->setObjectName(QStringLiteral("carrierNameLabel"));
        row->addWidget(title);
        row->addWidget(note);
        row->addStretch();
        column->addLayout(row);
    };
    addRow(QStringLiteral("✔"), Theme::green(), QStringLiteral("USPS"), Theme::body(QFont::Bold), Theme::text(),
           textLabel(QStringLiteral("via Shippo"), Theme::caption(), Theme::secondaryText(), this));
    addRow(QStringLiteral("◌"), Theme::secondaryText(), QStringLiteral("FedEx"), Theme::body(), Theme::secondaryText(),
           textLabel(QStringLiteral("In Development"), Theme::caption2(QFont::Bold), Theme::orange(), this));
    addRow(QStringLiteral("◌"), Theme::secondaryText(), QStringLiteral("DHL"), Theme::body(), Theme::secondaryText(),
           new brand::ComingSoonBadge(this));
}

} // namespace postwick::gui::settings
