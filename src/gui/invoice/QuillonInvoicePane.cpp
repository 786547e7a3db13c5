/*
 * Builds the portal side panel and keeps it in step with the application state's signals for busy
 * state, scan status, scanned invoice and draft fills. The constructor lays out a header with
 * icon, headline, hint and busy bar, then an invoice-number field with Look Up, a status label and
 * an area for the invoice box. It then connects the signals and draws the current state once. Two
 * local flags decide what is shown: m_loading drives the header, and m_invoiceHidden keeps the
 * state's last invoice off screen. showInvoice rebuilds the whole invoice box every time it runs.
 */
#include "gui/invoice/QuillonInvoicePane.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/brand/SystemSymbols.h"
#include "gui/common/Theme.h"
#include "gui/state/AppState.h"

namespace postwick::gui::invoice {
namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Portal text never turns into markup.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, const QString& name = {})
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Selectable so buyer names, amounts and notes can be copied out of the pane.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An empty name leaves the object name unset, as it is for the key labels that row creates.
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

// A label in 12-point bold beside its value in 12-point regular, top-aligned.
QWidget* row(const QString& label, const QString& value, const QString& name)
{
    auto* widget = new QWidget;
    // The row widget takes the name, and its value label takes the name plus "Value"; for example
    // "paidRow" gives "paidRowValue".
    widget->setObjectName(name);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* key = plainLabel(label, Theme::sized(12, QFont::Bold), Theme::text());
    // The key stays on one line; the value gets stretch 1 and does the wrapping.
    key->setWordWrap(false);
    layout->addWidget(key, 0, Qt::AlignTop);
    layout->addWidget(plainLabel(value, Theme::sized(12), Theme::text(), name + QStringLiteral("Value")), 1,
                      Qt::AlignTop);
    return widget;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

QuillonInvoicePane::QuillonInvoicePane(state::AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("quillonInvoicePane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("scanIconLabel"));
    header->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    m_headline = plainLabel(QString(), Theme::headline(), Theme::text(), QStringLiteral("headlineLabel"));
    texts->addWidget(m_headline);
    texts->addWidget(plainLabel(QStringLiteral("Scan an invoice QR with the TEEMI scanner — from anywhere in the app "
                                               "— or enter the invoice number."),
                                Theme::sized(12), Theme::secondaryText(), QStringLiteral("hintLabel")));
    header->addLayout(texts, 1);
    m_spinner = new QProgressBar;
    m_spinner->setObjectName(QStringLiteral("busyProgressBar"));
    // A range of 0 to 0 turns the progress bar into an indeterminate busy indicator, shown only
    // while loading.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(32, 6);
    header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    auto* entry = new QHBoxLayout;
    m_manual = new QLineEdit;
    m_manual->setObjectName(QStringLiteral("invoiceLineEdit"));
    m_manual->setPlaceholderText(QStringLiteral("Invoice #"));
    entry->addWidget(m_manual, 1);
    m_lookUp = new QPushButton(QStringLiteral("Look Up"));
    m_lookUp->setObjectName(QStringLiteral("lookUpPushButton"));
    entry->addWidget(m_lookUp);
    layout->addLayout(entry);

    m_status = plainLabel(QString(), Theme::sized(12), Theme::orange(), QStringLiteral("statusLabel"));
    layout->addWidget(m_status);

    // Holds either the invoice box or a single stretch; stretch 1 lets it take the height left
    // below the status.
    m_invoiceArea = new QVBoxLayout;
    m_invoiceArea->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_invoiceArea, 1);

    // Return in the field and the button both go through lookup; each text change re-evaluates
    // whether the button is enabled.
    connect(m_manual, &QLineEdit::returnPressed, this, &QuillonInvoicePane::lookup);
    connect(m_lookUp, &QPushButton::clicked, this, &QuillonInvoicePane::lookup);
    connect(m_manual, &QLineEdit::textChanged, this, &QuillonInvoicePane::updateLookUp);
    connect(&m_state, &state::AppState::scanBusyChanged, this, &QuillonInvoicePane::onBusyChanged);
    connect(&m_state, &state::AppState::scanStatusChanged, this, &QuillonInvoicePane::showStatus);
    connect(&m_state, &state::AppState::scannedInvoiceChanged, this, &QuillonInvoicePane::onInvoiceChanged);
    connect(&m_state, &state::AppState::draftFillCountChanged, this, &QuillonInvoicePane::onDraftFilled);
    // Seeded from the state because no busy signal arrives for a look-up already running when the
    // pane is made. The three show calls then draw the current state; showBusy also sets the
    // button, which starts disabled while the field is empty.
    m_loading = m_state.scanBusy();
    showBusy();
    showStatus();
    showInvoice();
}

QuillonInvoicePane::~QuillonInvoicePane() = default;

void QuillonInvoicePane::lookup()
{
    const QString code = m_manual->text();
    m_state.handleInvoiceScan(code);
    // Cleared after the hand-off, so the number is not left in the field to be looked up again.
    m_manual->clear();
}

void QuillonInvoicePane::updateLookUp()
{
    // Enabled only when no look-up is running and the field holds text.
    m_lookUp->setEnabled(!m_state.scanBusy() && !m_manual->text().isEmpty());
}

void QuillonInvoicePane::onBusyChanged()
{
    // The last invoice's details would sit under the new look-up's loading and failure texts.
    m_loading = m_state.scanBusy();
    // Only the start of a look-up hides the invoice. When it ends without a new invoice, the flag
    // stays set, so a failed look-up shows just its status. Only onInvoiceChanged clears the flag.
    if (m_loading) {
        m_invoiceHidden = true;
        showInvoice();
    }
    showBusy();
}

void QuillonInvoicePane::onInvoiceChanged()
{
    // The look-up stays busy while its invoice's attention alert is open, but loads no more.
    m_loading = false;
    // A newly arrived invoice is the form's again, so it is shown even if an earlier look-up or a
    // draft fill had hidden the old one.
    m_invoiceHidden = false;
    showBusy();
    showInvoice();
}

void QuillonInvoicePane::showBusy()
{
    // The icon is recreated on each change: orange while loading, text colour otherwise, at the
    // widget's device pixel ratio.
    m_icon->setPixmap(brand::SystemSymbols::pixmap(QStringLiteral("qrcode.viewfinder"), 30,
                                                   m_loading ? Theme::orange() : Theme::text(), devicePixelRatioF()));
    // The busy state is also set as a dynamic property on the icon.
    m_icon->setProperty("busy", m_loading);
    m_headline->setText(m_loading ? QStringLiteral("Loading from quillon…") : QStringLiteral("Waiting for QR scan"));
    m_spinner->setVisible(m_loading);
    // Busy changes whether Look Up may be pressed, so the button is re-evaluated with each header
    // update.
    updateLookUp();
}

void QuillonInvoicePane::showStatus()
{
    const QString& status = m_state.scanStatus();
    m_status->setText(status);
    // An empty status hides the label, so it takes no space in the column.
    m_status->setVisible(!status.isEmpty());
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText,
                     status.contains(QStringLiteral("label filled")) ? Theme::green() : Theme::orange());
    m_status->setPalette(palette);
}

void QuillonInvoicePane::onDraftFilled()
{
    // An invoice's own hand-off brings its number as the reference; the address book's none.
    const auto& scanned = m_state.scannedInvoice();
    // If the invoice is "A1", a fill whose reference is "A1" leaves it shown, while a fill with
    // any other reference, empty included, hides it. With no invoice, nothing changes.
    if (scanned && m_state.draftReference() != QString::fromStdString(scanned->invoiceID)) {
        m_invoiceHidden = true;
        showInvoice();
    }
}

void QuillonInvoicePane::showInvoice()
{
    // The previous box is removed and deleted before a new one is built, so each call starts from
    // an empty area.
    if (m_invoiceBox != nullptr) {
        m_invoiceArea->removeWidget(m_invoiceBox);
        delete m_invoiceBox;
        m_invoiceBox = nullptr;
    }
    // Deletes the layout items still left, such as the stretch from an earlier empty state, so
    // stretches do not pile up across calls.
    while (QLayoutItem* item = m_invoiceArea->takeAt(0)) {
        delete item;
    }
    const auto& scanned = m_state.scannedInvoice();
    // With no invoice, or one that is hidden, only a stretch is added, which keeps the rows above
    // it at the top.
    if (!scanned || m_invoiceHidden) {
        m_invoiceArea->addStretch(1);
        return;
    }
    const postwick::portal::QuillonInvoice& invoice = *scanned;
    m_invoiceBox = new QGroupBox(QStringLiteral("Invoice ") + qs(invoice.invoiceID));
    m_invoiceBox->setObjectName(QStringLiteral("invoiceGroupBox"));
    auto* column = new QVBoxLayout(m_invoiceBox);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(6);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    column->addWidget(
        plainLabel(qs(invoice.buyerName), Theme::body(QFont::Bold), Theme::text(), QStringLiteral("buyerLabel")));
    column->addWidget(
        plainLabel(qs(invoice.address.oneLine()), Theme::sized(12), Theme::text(), QStringLiteral("addressLabel")));
    // Paid, shipping, tracking, flags, notes and items each appear only when the invoice has them,
    // so an invoice with only a buyer and address shows just those two lines.
    if (!invoice.paidAmount.empty()) {
        column->addWidget(row(QStringLiteral("Paid:"), qs(invoice.paidAmount), QStringLiteral("paidRow")));
    }
    if (!invoice.shipMethod.empty()) {
        column->addWidget(row(QStringLiteral("Quillon shipping:"), qs(invoice.shipMethod + "  " + invoice.shipCost),
                              QStringLiteral("shippingRow")));
    }
    if (!invoice.tracking.empty()) {
        column->addWidget(plainLabel(QStringLiteral("\u26A0 Already has tracking: ") + qs(invoice.tracking),
                                     Theme::sized(12), Theme::orange(), QStringLiteral("trackingLabel")));
    }
    if (!invoice.codes.empty()) {
        QStringList codes;
        for (const auto& code : invoice.codes) {
            codes << qs(code);
        }
        // The address flags are joined with ", " into one bold red line, followed by the pointer
        // to the invoice's address history.
        column->addWidget(plainLabel(QStringLiteral("\u26D4 Address flags: ") + codes.join(QStringLiteral(", ")) +
                                         QStringLiteral(" — check the invoice's Address Change History"),
                                     Theme::sized(12, QFont::Bold), Theme::red(), QStringLiteral("flagsLabel")));
    }
    if (!invoice.notes.empty()) {
        column->addWidget(divider());
        column->addWidget(plainLabel(QStringLiteral("\U0001F4DD Invoice Notes"), Theme::sized(12, QFont::Bold),
                                     Theme::red(), QStringLiteral("notesHeadingLabel")));
        for (const auto& note : invoice.notes) {
            auto* noteColumn = new QVBoxLayout;
            noteColumn->setSpacing(1);
            noteColumn->addWidget(plainLabel(qs(note.text), Theme::sized(12, QFont::DemiBold), Theme::red(),
                                             QStringLiteral("noteTextLabel")));
            // Author and date are joined with a dash; with no date, the author stands alone.
            const std::string byline = note.date.empty() ? note.by : note.by + " — " + note.date;
            noteColumn->addWidget(
                plainLabel(qs(byline), Theme::sized(10), Theme::secondaryText(), QStringLiteral("noteByLabel")));
            column->addLayout(noteColumn);
        }
    }
    if (!invoice.items.empty()) {
        column->addWidget(divider());
        const std::size_t n = invoice.items.size();
        // One item reads "1 item"; three read "3 items".
        column->addWidget(plainLabel(QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items")),
                                     Theme::sized(12, QFont::Bold), Theme::secondaryText(),
                                     QStringLiteral("itemCountLabel")));
        // Items scroll only vertically. A resizable widget makes the list follow the box's width,
        // and stretch 1 gives the scroll area the box's spare height.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("itemsScrollArea"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        for (const auto& item : invoice.items) {
            auto* line = new QHBoxLayout;
            line->addWidget(plainLabel(qs(item.qty) + QStringLiteral("×"), Theme::sized(12), Theme::secondaryText(),
                                       QStringLiteral("itemQtyLabel")),
                            0, Qt::AlignTop);
            line->addWidget(
                plainLabel(qs(item.title), Theme::sized(12), Theme::text(), QStringLiteral("itemTitleLabel")), 1,
                Qt::AlignTop);
            // Tabular digits and no wrapping keep totals on one line and aligned from row to row.
            auto* total = plainLabel(qs(item.total), Theme::tabularDigits(Theme::sized(12)), Theme::text(),
                                     QStringLiteral("itemTotalLabel"));
            total->setWordWrap(false);
            line->addWidget(total, 0, Qt::AlignTop);
            rows->addLayout(line);
        }
        // The trailing stretch keeps a short list at the top of the scroll area.
        rows->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
    }
    m_invoiceArea->addWidget(m_invoiceBox, 1);
}

} // namespace postwick::gui::invoice
