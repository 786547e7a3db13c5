/*
 * Builds one horizontal row of labels on a dark fill and keeps it in step with AppState. The
 * constructor lays out the widgets, connects AppState's changed and keyStateChanged signals to
 * refresh, and calls refresh once so the first paint is current. refresh re-reads everything each
 * time: the last-shipment summary, the scan and SCAN-form statuses with their busy colours and
 * icons, the key banner and the signed-in user. Each status and the user name is hidden while its
 * text is empty; the banner always shows.
 */
#include "gui/shell/StatusStrip.h"

#include <QHBoxLayout>
#include <QLabel>

#include "gui/brand/SystemSymbols.h"
#include "gui/common/ElidedLabel.h"
#include "gui/common/Theme.h"
#include "gui/state/AppState.h"

namespace postwick::gui::shell {
namespace {

// Only the WindowText role changes, which labels draw their text in; the other roles keep what the
// widget had.
void setColour(QWidget* widget, const QColor& colour)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

// Serves both QLabel and ElidedLabel. Plain text format keeps a status that looks like markup from
// being rendered as rich text.
template <typename Label>
Label* makeLabel(const QString& name, const QFont& font, QWidget* parent)
{
    auto* label = new Label(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Test breaks out of the switch to the last return, which also answers any value outside the three
// cases. A live key named "Main" gives "Shippo LIVE (Main) — labels cost real money".
QString bannerText(state::KeyMode mode, const QString& name)
{
    switch (mode) {
    case state::KeyMode::Live:
        return QStringLiteral("Shippo LIVE (") + name + QStringLiteral(") — labels cost real money");
    case state::KeyMode::None:
        return QStringLiteral("No Shippo API key — add one in Settings");
    case state::KeyMode::Test:
        break;
    }
    return QStringLiteral("Shippo TEST mode (") + name + QStringLiteral(") — labels are not real postage");
}

} // namespace

StatusStrip::StatusStrip(state::AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_shipmentCaption(
          makeLabel<QLabel>(QStringLiteral("lastShipmentCaptionLabel"), Theme::caption(QFont::Bold), this))
    , m_shipment(makeLabel<ElidedLabel>(QStringLiteral("lastShipmentElidedLabel"), Theme::caption(), this))
    , m_scanIcon(new QLabel(this))
    , m_scan(makeLabel<ElidedLabel>(QStringLiteral("scanStatusElidedLabel"), Theme::caption(), this))
    , m_scanFormIcon(new QLabel(this))
    , m_scanForm(makeLabel<ElidedLabel>(QStringLiteral("scanFormStatusElidedLabel"), Theme::caption(), this))
    , m_banner(makeLabel<QLabel>(QStringLiteral("keyBannerLabel"), Theme::caption(), this))
    , m_user(makeLabel<QLabel>(QStringLiteral("signedInUserLabel"), Theme::caption(), this))
{
    setObjectName(QStringLiteral("statusStrip"));
    // Without automatic fill the Window colour set below would not be painted behind the row.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0x2A, 0x2A, 0x2D));
    setPalette(colours);

    m_shipmentCaption->setText(QStringLiteral("Last Shipment:"));
    m_scanIcon->setObjectName(QStringLiteral("scanStatusIconLabel"));
    m_scanFormIcon->setObjectName(QStringLiteral("scanFormStatusIconLabel"));
    setColour(m_user, Theme::secondaryText());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(8);
    row->addWidget(m_shipmentCaption);
    // Each of the three statuses has stretch 1, so the width left over is split equally among
    // those shown. When all of them are hidden, the spacer added after them takes the free width
    // and keeps the banner and user name at the right end.
    row->addWidget(m_shipment, 1);
    row->addWidget(m_scanIcon);
    row->addWidget(m_scan, 1);
    row->addWidget(m_scanFormIcon);
    row->addWidget(m_scanForm, 1);
    row->addStretch(0);
    row->addWidget(m_banner);
    row->addWidget(m_user);
    // The statuses take what the banner and the user name leave; they never push those out.
    m_banner->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_user->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_shipmentCaption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    // Both signals lead to the same full refresh, so any change re-reads every part of the row.
    connect(&m_state, &state::AppState::changed, this, [this] { refresh(); });
    connect(&m_state, &state::AppState::keyStateChanged, this, [this] { refresh(); });
    // Fills the row before the first state change arrives.
    refresh();
}

void StatusStrip::refresh()
{
    const QString& summary = m_state.lastShipmentSummary();
    // Caption and summary hide together, so an empty summary leaves no bare "Last Shipment:".
    m_shipmentCaption->setVisible(!summary.isEmpty());
    m_shipment->setVisible(!summary.isEmpty());
    m_shipment->setFullText(summary);

    // The icons are drawn at the ratio current when refresh runs.
    const qreal ratio = devicePixelRatioF();
    // Orange while busy, secondary text otherwise; the same colour tints both the text and its
    // icon.
    const QColor scanColour = m_state.scanBusy() ? Theme::orange() : Theme::secondaryText();
    m_scanIcon->setVisible(!m_state.scanStatus().isEmpty());
    m_scan->setVisible(!m_state.scanStatus().isEmpty());
    m_scan->setFullText(m_state.scanStatus());
    setColour(m_scan, scanColour);
    m_scanIcon->setPixmap(brand::SystemSymbols::pixmap(QStringLiteral("qrcode.viewfinder"), 12, scanColour, ratio));

    const QColor formColour = m_state.scanFormBusy() ? Theme::orange() : Theme::secondaryText();
    m_scanFormIcon->setVisible(!m_state.scanFormStatus().isEmpty());
    m_scanForm->setVisible(!m_state.scanFormStatus().isEmpty());
    m_scanForm->setFullText(m_state.scanFormStatus());
    setColour(m_scanForm, formColour);
    m_scanFormIcon->setPixmap(
        brand::SystemSymbols::pixmap(QStringLiteral("doc.text.viewfinder"), 12, formColour, ratio));

    const state::KeyMode mode = m_state.keyMode();
    m_banner->setText(bannerText(mode, m_state.activeKeyName()));
    // Red only for a live key; test mode and no key both show orange.
    setColour(m_banner, mode == state::KeyMode::Live ? Theme::red() : Theme::orange());

    m_user->setVisible(!m_state.signedInUser().isEmpty());
    m_user->setText(m_state.signedInUser());
}

} // namespace postwick::gui::shell
