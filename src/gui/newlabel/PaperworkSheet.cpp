/*
 * Shows a modal sheet that edits the customs item type, the invoice reference and the
 * print-invoice choice held in NewLabelModel. Each control writes to the model as soon as the user
 * acts. The model's change signals then call showState, which redraws the explanation, subtotal,
 * check box and radio choice from the model. Signal blockers in showState keep that redraw from
 * flowing back into the model. Get Rates accepts the sheet and then emits getRatesRequested,
 * Cancel rejects it, and the wrapped label beside each button passes its clicks to that button
 * through the sheet's event filter.
 */
#include "gui/newlabel/PaperworkSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/SectionKit.h"

namespace postwick::gui::newlabel {

using shipping::CustomsInfo;

namespace {

// Property name under which each side label stores the button it forwards clicks to; eventFilter
// reads it back.
const char* const clickTargetKey = "clickTarget";

} // namespace

PaperworkSheet::PaperworkSheet(NewLabelModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_explanation(plainLabel({}, Theme::callout(), "paperworkExplanationLabel"))
    , m_types(new QButtonGroup(this))
    , m_subtotal(plainLabel({}, Theme::callout(QFont::Bold), "subtotalLabel"))
    , m_print(new QCheckBox)
{
    setObjectName(QStringLiteral("paperworkDialog"));
    setWindowTitle(QStringLiteral("International Paperwork"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    setFont(Theme::body());

    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(symbolLabel(QStringLiteral("globe"), 18, Theme::text()));
    title->addWidget(plainLabel(QStringLiteral("International Paperwork"), Theme::title3(QFont::Bold)));
    title->addStretch(1);
    setColour(*m_explanation, Theme::secondaryText());
    m_explanation->setWordWrap(true);

    auto* types = new QVBoxLayout;
    types->setSpacing(4);
    // Counts the radios only to give each a distinct object name (itemType0RadioButton,
    // itemType1RadioButton, ...); the group id is the enum value instead.
    int id = 0;
    for (const shipping::CustomsItemType type : shipping::allCustomsItemTypes()) {
        auto* radio = new QRadioButton;
        radio->setObjectName(QStringLiteral("itemType%1RadioButton").arg(id));
        // The group id is the item type's integer value: idClicked hands it back to be cast to
        // CustomsItemType, and showState looks the radio up by the model's current type.
        m_types->addButton(radio, static_cast<int>(type));
        types->addLayout(besideItsText(radio, qt(label::customsPickerTitle(type))));
        ++id;
    }

    QLineEdit* invoice = lineEdit("invoiceNumberLineEdit", QStringLiteral("from scan"), 120);
    // bindText gets the referenceChanged signal, a getter and a setter, which tie this field to
    // the model's reference in both directions.
    bindText(
        *invoice, m_model, &NewLabelModel::referenceChanged, [this] { return m_model.reference(); },
        [this](const std::string& text) { m_model.setReference(text); });
    auto* invoiceRow = new QHBoxLayout;
    invoiceRow->setSpacing(6);
    invoiceRow->addWidget(plainLabel(QStringLiteral("Invoice #"), Theme::body()));
    invoiceRow->addWidget(invoice);
    invoiceRow->addStretch(1);
    invoiceRow->addWidget(m_subtotal);

    m_print->setObjectName(QStringLiteral("printInvoiceCheckBox"));

    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("paperworkCancelPushButton"));
    cancel->setAutoDefault(false);
    auto* getRates = new QPushButton(symbolIcon(QStringLiteral("arrow.triangle.2.circlepath"), 16, Qt::white),
                                     QStringLiteral("Get Rates"));
    getRates->setObjectName(QStringLiteral("paperworkGetRatesPushButton"));
    getRates->setMinimumWidth(130);
    getRates->setDefault(true);
    getRates->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                           "padding: 5px 12px; }")
                                .arg(Theme::brand().name()));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(getRates);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    column->addLayout(title);
    column->addWidget(m_explanation);
    column->addLayout(types);
    column->addLayout(invoiceRow);
    column->addLayout(besideItsText(m_print, qt(std::string(label::printInvoiceCheckbox))));
    column->addLayout(buttons);

    // Copies the whole CustomsInfo, changes only itemType and writes it back, so the other customs
    // fields stay as the model holds them.
    connect(m_types, &QButtonGroup::idClicked, this, [this](int type) {
        CustomsInfo customs = m_model.customs();
        customs.itemType = static_cast<shipping::CustomsItemType>(type);
        m_model.setCustoms(customs);
    });
    connect(m_print, &QCheckBox::toggled, this, [this](bool on) { m_model.setPrintInvoiceWithRates(on); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept() runs first, so the sheet has already closed when listeners of getRatesRequested
    // run.
    connect(getRates, &QPushButton::clicked, this, [this] {
        accept();
        Q_EMIT getRatesRequested();
    });
    // Any of these changes, and showIntlPaperworkChanged below, redraws the whole sheet through
    // showState.
    for (auto signal : {&NewLabelModel::customsChanged, &NewLabelModel::printInvoiceWithRatesChanged}) {
        connect(&m_model, signal, this, &PaperworkSheet::showState);
    }
    connect(&m_model, &NewLabelModel::showIntlPaperworkChanged, this, &PaperworkSheet::showState);
    // Fills the controls once from the model's current state, since no signal has fired yet.
    showState();
}

QLayout* PaperworkSheet::besideItsText(QAbstractButton* button, const QString& text)
{
    // The longest titles are wider than the sheet: their text wraps, and a click on it counts.
    button->setAccessibleName(text);
    QLabel* label = plainLabel(text, Theme::body());
    label->setWordWrap(true);
    // The button is stored as a QObject* property so eventFilter can find it from the label alone;
    // the label is filtered by this sheet.
    label->setProperty(clickTargetKey, QVariant::fromValue<QObject*>(button));
    label->installEventFilter(this);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(button, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return row;
}

bool PaperworkSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse release on a label that carries a target clicks that button, which fires idClicked
    // or toggled just as a direct click would; the event is then consumed.
    if (event->type() == QEvent::MouseButtonRelease) {
        // A watched object without the property gives an invalid QVariant, so value<QObject*>() is
        // null, qobject_cast yields null and the event goes on to the base filter.
        if (auto* button = qobject_cast<QAbstractButton*>(watched->property(clickTargetKey).value<QObject*>())) {
            button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PaperworkSheet::showState()
{
    m_explanation->setText(qt(m_model.paperworkExplanation()));
    m_subtotal->setText(qt(m_model.subtotalText()));
    // Without the blocker, setChecked would emit toggled, and the connected lambda would call
    // setPrintInvoiceWithRates again with the model's own value.
    const QSignalBlocker blockPrint(m_print);
    m_print->setChecked(m_model.printInvoiceWithRates());
    // If the model's item type has no radio, button() returns null and the radios are left as they
    // are.
    if (QAbstractButton* current = m_types->button(static_cast<int>(m_model.customs().itemType))) {
        const QSignalBlocker blockType(current);
        current->setChecked(true);
    }
}

} // namespace postwick::gui::newlabel
