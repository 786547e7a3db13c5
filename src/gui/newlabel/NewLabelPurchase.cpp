// The New Label purchase: Buy & Print, the commercial invoice and the record in the mailing log.
#include <algorithm>
#include <exception>

#include <QByteArray>
#include <QPointer>
#include <QString>

#include "core/Error.h"
#include "core/label/AlertTexts.h"
#include "core/label/Purchase.h"
#include "core/label/Validation.h"
#include "core/platform/Clock.h"
#include "core/printing/LabelPrinter.h"
#include "core/printing/PrintUnconfirmed.h"
#include "core/shipping/PurchaseIncomplete.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoError.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/stores/ShipmentLog.h"
#include "gui/common/Background.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/PdfPrintService.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/scale/USBScale.h"
#include "gui/state/AppState.h"

namespace postwick::gui::newlabel {

using shipping::Carrier;
using shipping::ShippoAddress;

QCoro::Task<> NewLabelModel::printIntlInvoice()
{
    const printing::CommercialInvoice::Data data =
        label::Purchase::invoiceData(label::Purchase::invoiceNumber(m_reference, std::nullopt), m_state.draftTo(),
                                     m_svcClass, m_customs, m_state.clock().now());
    const std::optional<std::string> pdf = m_drawInvoice(data);
    const std::string queue = documentQueue();
    std::exception_ptr failure;
    const QPointer<NewLabelModel> self(this);
    try {
        // An empty document would only puzzle the spooler or the viewer.
        if (!pdf) {
            throw Error(std::string(label::Purchase::invoiceNotDrawn));
        }
        // The spooler's tools may wait out their limits: off the GUI thread.
        const printing::LabelPrinter& printer = m_state.labelPrinter();
        auto print = [&printer, document = *pdf, queue] { printer.printPDF(document, queue); };
        co_await inBackground(print);
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        setInvoiceOutcome(Banner{label::Purchase::invoiceSentText(queue), true});
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    }
    catch (const std::exception& error) {
        setInvoiceOutcome(Banner{label::Purchase::invoiceFailedText(error.what()), false});
        m_state.errorLog().record("Commercial Invoice", error, false);
    }
}

void NewLabelModel::deleteWhenIdle()
{
    setParent(nullptr);
    // The next session's page owns the recipient and the scale now: nothing of theirs may
    // reach this model, which only finishes what it started.
    disconnect(&m_state, nullptr, this, nullptr);
    disconnect(&m_scale, nullptr, this, nullptr);
    if (m_purchasing) {
        m_deleteWhenIdle = true;
    }
    else {
        // At once: a later turn of the event loop may find the state it observes gone (the
        // application quitting, or its services rebuilt).
        delete this;
    }
}

label::PurchaseSnapshot NewLabelModel::purchaseSnapshot(const shipping::ShippoRate& rate) const
{
    label::PurchaseSnapshot order;
    order.rate = rate;
    order.recipient = m_state.draftTo();
    order.carrier = m_carrier;
    order.svcClass = m_svcClass;
    order.service = m_service;
    order.insuranceValue = m_insuranceValue;
    order.customs = m_customs;
    order.weightLb = m_weightLb;
    order.weightOz = m_weightOz;
    order.descriptionText = m_descriptionText;
    order.reference = m_reference;
    order.international = isInternational();
    order.testMode = m_state.keyMode() != state::KeyMode::Live;
    return order;
}

std::optional<label::Purchase::NotSaved> NewLabelModel::insertRecord(const stores::ShipmentRecord& record)
{
    try {
        m_state.log().insert(record, true);
        return std::nullopt;
    }
    catch (const std::exception& error) {
        m_state.errorLog().record("Buy & Print", error, true);
        label::Purchase::NotSaved notSaved{error.what(), false};
        // The label is paid for: its row waits for the log (another connection may hold it for a
        // long while) rather than being lost.
        try {
            m_state.pendingLabels().keep(record);
            notSaved.kept = true;
        }
        catch (const std::exception& keepError) {
            m_state.errorLog().record("Buy & Print", keepError, true);
        }
        return notSaved;
    }
}

void NewLabelModel::recordUnprintedLabel(const label::PurchaseSnapshot& order,
                                         const shipping::ShippoTransaction& transaction, const std::exception& failure)
{
    const std::optional<label::Purchase::NotSaved> insertFailure =
        insertRecord(label::Purchase::record(order, transaction, std::nullopt, std::nullopt, m_state.clock()));
    // That rate is bought: pressing Buy again would pay for a second label.
    std::vector<shipping::ShippoRate> rest;
    for (const shipping::ShippoRate& rate : m_rates) {
        if (rate.objectId != order.rate.objectId) {
            rest.push_back(rate);
        }
    }
    setRates(rest);
    setSelectedRateID(std::nullopt);
    const label::Purchase::Outcome outcome = label::Purchase::recordedBanner(failure.what(), insertFailure);
    setBanner(Banner{outcome.text, outcome.ok});
    m_state.errorLog().record("Buy & Print", failure, true);
}

void NewLabelModel::resetAfterPurchase(const label::PurchaseSnapshot& order)
{
    clearRates();
    setInvoiceOutcome(std::nullopt);
    // A field that changed while the purchase ran belongs to the next parcel; after Sign Out
    // the recipient is the next session's.
    if (!m_deleteWhenIdle && m_state.draftTo() == order.recipient) {
        m_state.setDraftTo(ShippoAddress{});
        setValidationStatus("");
    }
    if (m_weightLb == order.weightLb) {
        setWeightLb("");
    }
    if (m_weightOz == order.weightOz) {
        setWeightOz("");
    }
    if (m_descriptionText == order.descriptionText) {
        setDescriptionText("");
    }
    if (m_reference == order.reference) {
        setReference("");
    }
}

void NewLabelModel::finishPurchase()
{
    m_purchasing = false;
    setBusy(false);
    if (m_deleteWhenIdle) {
        deleteLater();
    }
}

// The page hands the model over when it goes (deleteWhenIdle), so it stays alive until the
// purchase ends and nothing here checks its lifetime: a paid label must reach the mailing log
// whatever happened to the page meanwhile. The row is stored before printing starts.
QCoro::Task<> NewLabelModel::buyAndPrint()
{
    if (m_busy || !m_selectedRateID) {
        co_return;
    }
    const auto chosen = std::find_if(m_rates.begin(), m_rates.end(), [&](const shipping::ShippoRate& rate) {
        return rate.objectId == *m_selectedRateID;
    });
    if (chosen == m_rates.end()) {
        co_return;
    }
    const label::PurchaseSnapshot order = purchaseSnapshot(*chosen);
    m_purchasing = true;
    setBusy(true);
    setBanner(std::nullopt);

    const shipping::ShippoClient& client = m_state.shippo();
    const auto cancel = m_state.cancellation();
    const std::string rateId = order.rate.objectId;
    const std::string fileType = label::Purchase::labelFileType(order.carrier);
    const std::string metadata = label::Purchase::metadata(order);
    auto buy = [&client, cancel, rateId, fileType, metadata] {
        return client.purchase(rateId, fileType, metadata, cancel.get());
    };
    std::optional<shipping::ShippoTransaction> transaction;
    std::exception_ptr failure;
    try {
        transaction = co_await inBackground(buy);
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        }
        catch (const shipping::PurchaseIncomplete& incomplete) {
            shipping::ShippoTransaction known;
            known.objectId = incomplete.transactionId();
            recordUnprintedLabel(order, known, incomplete);
        }
        catch (const std::exception& error) {
            setBanner(Banner{error.what(), false});
            m_state.errorLog().record("Buy & Print", error, true);
        }
        finishPurchase();
        co_return;
    }
    if (!transaction->labelUrl || transaction->labelUrl->empty()) {
        recordUnprintedLabel(order, *transaction, shipping::ShippoError::api(std::string(label::Purchase::noLabelUrl)));
        finishPurchase();
        co_return;
    }

    const std::string labelUrl = *transaction->labelUrl;
    auto download = [&client, cancel, labelUrl] { return client.downloadLabel(labelUrl, cancel.get()); };
    std::optional<std::string> labelBytes;
    try {
        labelBytes = co_await inBackground(download);
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        }
        catch (const std::exception& error) {
            recordUnprintedLabel(order, *transaction, error);
        }
        finishPurchase();
        co_return;
    }

    // The FedEx invoice is fetched, and the USPS one drawn, before the row is written: the row
    // holds them, and it is stored before anything can hang in the spooler or wait in a dialog.
    std::optional<std::string> customsPDF;
    std::optional<std::string> invoiceNote;
    const std::string invoiceUrl = transaction->commercialInvoiceUrl.value_or("");
    if (order.carrier == Carrier::Usps && order.international) {
        const printing::CommercialInvoice::Data invoice =
            label::Purchase::invoiceData(label::Purchase::invoiceNumber(order.reference, transaction->trackingNumber),
                                         order.recipient, order.svcClass, order.customs, m_state.clock().now());
        customsPDF = m_drawInvoice(invoice);
        if (!customsPDF) {
            invoiceNote = std::string(label::Purchase::invoiceNotDrawnNote);
        }
    }
    else if (order.carrier != Carrier::Usps && !invoiceUrl.empty()) {
        auto fetch = [&client, cancel, invoiceUrl] { return client.downloadLabel(invoiceUrl, cancel.get()); };
        try {
            customsPDF = co_await inBackground(fetch);
        }
        catch (const std::exception& error) {
            invoiceNote = label::Purchase::invoiceDownloadFailedNote(error.what());
            m_state.errorLog().record("FedEx Commercial Invoice", error, false);
        }
    }
    const std::optional<label::Purchase::NotSaved> insertFailure =
        insertRecord(label::Purchase::record(order, *transaction, labelBytes, customsPDF, m_state.clock()));

    std::string notes;
    if (order.carrier == Carrier::Usps) {
        const printing::LabelPrinter& printer = m_state.labelPrinter();
        auto print = [&printer, bytes = *labelBytes, zebra = zebraQueue(), document = documentQueue(),
                      tracking = transaction->trackingNumber.value_or("")] {
            return printer.printLabel(bytes, zebra, document, tracking);
        };
        try {
            const std::string status = co_await inBackground(print);
            notes += label::Purchase::printerStatusNote(status).value_or("");
        }
        catch (const printing::PrintUnconfirmed& error) {
            notes += label::Purchase::printUnconfirmedNote(error.what());
            m_state.errorLog().record("Print Label", error, false);
        }
        catch (const std::exception& error) {
            notes += label::Purchase::printFailedNote(error.what());
            m_state.errorLog().record("Print Label", error, false);
        }
    }
    else {
        PdfPrintService& pdfPrinter = m_state.desktop().pdfPrinter;
        const QByteArray labelPdf = QByteArray::fromStdString(*labelBytes);
        const QString labelTitle = QStringLiteral("FedEx label");
        const PrintOutcome printed = co_await pdfPrinter.print(labelPdf, labelTitle, nullptr);
        if (printed.kind() == PrintOutcome::Kind::Failed) {
            notes += label::Purchase::printFailedNote(printed.failure());
            m_state.errorLog().record("Print Label", SystemError(printed.failure()), false);
        }
        else if (printed != PrintOutcome::Completed) {
            notes += label::Purchase::dialogCancelledNote;
        }
        if (customsPDF) {
            const QByteArray invoicePdf = QByteArray::fromStdString(*customsPDF);
            const QString invoiceTitle = QStringLiteral("FedEx commercial invoice");
            const PrintOutcome invoicePrinted = co_await pdfPrinter.print(invoicePdf, invoiceTitle, nullptr);
            if (invoicePrinted.kind() == PrintOutcome::Kind::Failed) {
                notes += label::Purchase::printFailedNote(invoicePrinted.failure());
                m_state.errorLog().record("FedEx Commercial Invoice", SystemError(invoicePrinted.failure()), false);
            }
            else {
                notes += invoicePrinted == PrintOutcome::Completed ? label::Purchase::invoicePrintedNote
                                                                   : label::Purchase::invoicePrintCancelledNote;
            }
        }
    }
    notes += invoiceNote.value_or("");
    if (insertFailure) {
        notes += label::Purchase::notSavedNote(*insertFailure);
    }
    m_state.setLastShipmentSummary(
        QString::fromStdString(label::Purchase::summary(transaction->trackingNumber, order.rate.amount)));
    const label::Purchase::Outcome outcome = label::Purchase::successBanner(notes);
    setBanner(Banner{outcome.text, outcome.ok});
    resetAfterPurchase(order);
    finishPurchase();
}

} // namespace postwick::gui::newlabel
