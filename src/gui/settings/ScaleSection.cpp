/*
 * Shows the USB scale's state in one row plus a hint line, reading everything from USBScale on
 * each refresh. The constructor connects five of the scale's change signals to refresh(), so any
 * change redraws the whole row, not just one label. When disconnected, only the symbol and the
 * not-connected note show in the row. The unreadable-scale hint shows or hides on its own,
 * whatever the connection state.
 */
#include "gui/settings/ScaleSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/common/Theme.h"
#include "gui/scale/USBScale.h"
#include "gui/settings/SectionWidgets.h"

namespace postwick::gui::settings {

ScaleSection::ScaleSection(scale::USBScale& scale, QWidget* parent)
    : QWidget(parent)
    , m_scale(scale)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    auto* row = new QHBoxLayout;
    m_symbol = textLabel(QStringLiteral("⚖"), Theme::body(), Theme::secondaryText(), this);
    m_symbol->setObjectName(QStringLiteral("scaleSymbolLabel"));
    row->addWidget(m_symbol);
    m_name = textLabel(QString(), Theme::body(QFont::Bold), Theme::text(), this);
    m_name->setObjectName(QStringLiteral("scaleNameLabel"));
    row->addWidget(m_name);
    m_weight = textLabel(QString(), Theme::tabularDigits(Theme::body()), Theme::text(), this);
    m_weight->setObjectName(QStringLiteral("scaleWeightLabel"));
    row->addWidget(m_weight);
    m_stability = textLabel(QString(), Theme::caption(), Theme::secondaryText(), this);
    m_stability->setObjectName(QStringLiteral("scaleStabilityLabel"));
    row->addWidget(m_stability);
    m_notConnected = textLabel(notConnectedText, Theme::caption(), Theme::secondaryText(), this);
    m_notConnected->setObjectName(QStringLiteral("scaleNotConnectedLabel"));
    row->addWidget(m_notConnected);
    row->addStretch();
    column->addLayout(row);
    m_unreadable = textLabel(unreadableText, Theme::caption(), Theme::orange(), this);
    m_unreadable->setObjectName(QStringLiteral("scaleUnreadableLabel"));
    m_unreadable->setWordWrap(true);
    column->addWidget(m_unreadable);

    // The braced list deduces a single member-pointer type, so all five signals share one
    // signature and connect to the same slot.
    for (auto signal :
         {&scale::USBScale::connectedChanged, &scale::USBScale::stableChanged, &scale::USBScale::ouncesChanged,
          &scale::USBScale::deviceNameChanged, &scale::USBScale::unreadableScalesChanged}) {
        connect(&m_scale, signal, this, &ScaleSection::refresh);
    }
    refresh();
}

void ScaleSection::refresh()
{
    const bool connected = m_scale.connected();
    // The symbol is green only while a scale is connected.
    setTextColour(m_symbol, connected ? Theme::green() : Theme::secondaryText());
    m_name->setVisible(connected);
    m_weight->setVisible(connected);
    m_stability->setVisible(connected);
    m_notConnected->setVisible(!connected);
    // Texts are set even while hidden, so they are already current when the labels reappear.
    m_name->setText(m_scale.deviceName());
    m_weight->setText(m_scale.display());
    m_stability->setText(m_scale.stable() ? QStringLiteral("stable") : QStringLiteral("settling…"));
    // The hint shows whenever the scale reports any unreadable scale, connected or not.
    m_unreadable->setVisible(!m_scale.unreadableScales().isEmpty());
}

} // namespace postwick::gui::settings
