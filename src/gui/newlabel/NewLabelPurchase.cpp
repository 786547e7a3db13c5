// The New Label purchase: Buy & Print, the commercial invoice and the record in the mailing log.
#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include "core/Error.h"
#include "core/label/AlertTexts.h"
#include "core/label/HandedOverPurchase.h"
#include "core/label/Purchase.h"
#include "core/label/PurchaseWords.h"
#include "core/label/RequestNotWritten.h"
#include "core/label/RequestedPurchase.h"
#include "core/label/Validation.h"
#include "core/platform/Clock.h"
#include "core/printing/LabelPrinter.h"
#include "core/printing/PrintUnconfirmed.h"
#include "core/shipping/PurchaseIncomplete.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoError.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/PendingLabelJournal.h"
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
    disconnect(&m_state.labelPurchases(), nullptr, this, nullptr);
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

QCoro::Task<std::optional<label::Purchase::NotSaved>>
NewLabelModel::insertRecord(stores::ShipmentRecord record, const state::LabelPurchases::Ticket& ticket)
{
    std::optional<label::Purchase::NotSaved> notSaved;
    try {
        // On the GUI thread: another connection's lock (an import) is waited for as briefly as the
        // retry does; the row is then kept at once rather than after SQLite's 5 s. A row found
        // logged already is no failure.
        (void)m_state.log().insertUnlessLogged(record, stores::PendingLabelRetry::busyWait);
        m_state.labelPurchases().recorded(ticket, record);
        co_return std::nullopt;
    }
    catch (const std::exception& error) {
        m_state.errorLog().record("Buy & Print", error, !unattended());
        notSaved = label::Purchase::NotSaved{error.what(), false};
    }
    // The label is paid for: its row waits for the log (another connection may hold it for a
    // long while) rather than being lost. It is kept once it is on the disk, which is waited
    // for off the GUI thread.
    try {
        const stores::PendingLabelJournal& journal = m_state.pendingLabels().journal();
        auto keep = [&journal, record] { journal.keep(record); };
        co_await inBackground(keep);
        notSaved->kept = true;
        m_state.labelPurchases().recorded(ticket, record);
        m_state.pendingLabels().retryKept();
    }
    catch (const std::exception& keepError) {
        m_state.errorLog().record("Buy & Print", keepError, !unattended());
    }
    co_return notSaved;
}

QCoro::Task<state::LabelPurchases::Outcome> NewLabelModel::recordUnprintedLabel(label::PurchaseSnapshot order,
                                                                                shipping::ShippoTransaction transaction,
                                                                                std::exception_ptr failure,
                                                                                state::LabelPurchases::Ticket& ticket)
{
    const stores::ShipmentRecord row =
        label::Purchase::record(order, transaction, std::nullopt, std::nullopt, m_state.clock());
    const std::optional<label::Purchase::NotSaved> insertFailure = co_await insertRecord(row, ticket);
    const bool recorded = !insertFailure || insertFailure->kept;
    // That rate is bought: pressing Buy again would pay for a second label.
    withdrawRate(order.rate.objectId);
    try {
        std::rethrow_exception(failure);
    }
    catch (const std::exception& error) {
        const label::Purchase::Outcome notPrinted =
            label::Purchase::recordedBanner(label::PurchaseWords::failure(error), insertFailure);
        const label::Purchase::Outcome outcome =
            label::PurchaseWords::unprinted(state::LabelPurchases::nameOf(order).toStdString(), notPrinted);
        setBanner(Banner{outcome.text, outcome.ok});
        // After Sign Out no alert may open in front of the next clerk, nor after Quit; the page
        // open now (or at the next sign-in) says it.
        m_state.errorLog().record("Buy & Print", Error(outcome.text), !unattended());
        if (m_deleteWhenIdle) {
            m_state.clearBoughtDraft(order.recipient, order.reference);
        }
        if (unattended()) {
            const auto subject = label::PurchaseSubject::of(order.recipient.name, order.reference, row.createdAt);
            tellNextPage(order, order.reference,
                         label::HandedOverPurchase::unprintedNotice(subject.plain, notPrinted, moment()), subject,
                         recorded ? transaction.objectId : std::string());
        }
    }
    // Neither stored nor kept: the entry stays for the look-up, which records the label.
    co_return recorded ? state::LabelPurchases::Outcome::RecordedUnprinted
                       : state::LabelPurchases::Outcome::BoughtNotRecorded;
}

void NewLabelModel::resetAfterPurchase(const label::PurchaseSnapshot& order)
{
    clearRates();
    setInvoiceOutcome(std::nullopt);
    // A field that changed while the purchase ran belongs to the next parcel, on this page or,
    // after Sign Out, on the next session's.
    if (m_state.draftTo() == order.recipient) {
        setValidationStatus("");
    }
    // The invoice pane's "label filled" line goes with the invoice it filled.
    m_state.clearHandedOverDraft(order.recipient, order.reference);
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

bool NewLabelModel::unattended() const
{
    return m_deleteWhenIdle || m_state.labelPurchases().quitting();
}

label::HandedOverPurchase::Moment NewLabelModel::moment() const
{
    return m_state.labelPurchases().quitting() ? label::HandedOverPurchase::Moment::Quit
                                               : label::HandedOverPurchase::Moment::SignOut;
}

void NewLabelModel::tellNextPage(const label::PurchaseSnapshot& order, const std::string& boughtReference,
                                 const label::Purchase::Outcome& notice, const label::PurchaseSubject& subject,
                                 const std::string& row)
{
    // The program ends after this purchase: a label recorded and printed as it should be needs
    // no word at the next start; what the clerk still has to do outlasts it.
    if (m_state.labelPurchases().quitting() && notice.ok) {
        return;
    }
    m_state.reportHandedOverLabel(state::HandedOverLabel{order.rate.objectId, boughtReference, notice.text, notice.ok,
                                                         subject.plain, subject.timed, row});
}

void NewLabelModel::withdrawRate(const std::string& rateId)
{
    std::vector<shipping::ShippoRate> rest;
    std::copy_if(m_rates.begin(), m_rates.end(), std::back_inserter(rest),
                 [&](const shipping::ShippoRate& rate) { return rate.objectId != rateId; });
    setRates(rest);
    setSelectedRateID(std::nullopt);
}

void NewLabelModel::finishPurchase(state::LabelPurchases::Ticket& ticket, state::LabelPurchases::Outcome outcome)
{
    m_state.labelPurchases().conclude(ticket, outcome);
    setPurchasing(false);
    if (m_deleteWhenIdle) {
        deleteLater();
    }
}

std::optional<label::PurchaseSnapshot> NewLabelModel::chosenOrder() const
{
    if (held() || !m_selectedRateID) {
        return std::nullopt;
    }
    const auto chosen = std::find_if(m_rates.begin(), m_rates.end(), [&](const shipping::ShippoRate& rate) {
        return rate.objectId == *m_selectedRateID;
    });
    if (chosen == m_rates.end()) {
        return std::nullopt;
    }
    return purchaseSnapshot(*chosen);
}

// The page hands the model over when it goes (deleteWhenIdle), so it stays alive until the
// purchase ends and nothing here checks its lifetime: a paid label must reach the mailing log
// whatever happened to the page meanwhile. The press's ticket with the purchases' owner ends
// with the outcome each step names; the row is stored before printing starts, and the purchase
// (its journal entry with it) stays in flight until its label is handed to the spooler.
QCoro::Task<> NewLabelModel::buyAndPrint()
{
    const std::optional<label::PurchaseSnapshot> order = chosenOrder();
    if (!order) {
        co_return;
    }
    // Its rate was pressed before, a purchase of this parcel still runs, or its outcome is still
    // unknown: a second would pay for a second label.
    if (const auto refused = m_state.labelPurchases().refusal(*order)) {
        setBanner(Banner{refused->text, false});
        awaitDeskWord(refused->purchase);
        co_return;
    }
    // One purchase at a time on a page: its last press is still being checked at the carrier.
    if (m_checking) {
        setBanner(Banner{label::RequestedPurchase::waitsForCheckText(
                             state::LabelPurchases::nameOf(*order).toStdString(), m_checking->name),
                         false});
        awaitDeskWord(m_checking->rateId);
        co_return;
    }
    state::LabelPurchases::Ticket ticket = m_state.labelPurchases().press(
        *order, label::RequestedPurchase::entry(*order, m_state.activeKeyName().toStdString(), m_state.clock()));
    setPurchasing(true);
    setBanner(std::nullopt);

    Requested requested = co_await requestLabel(*order, ticket);
    if (requested.transaction) {
        requested.outcome = co_await recordAndPrint(*order, *requested.transaction, requested.lostAnswer, ticket);
    }
    using Outcome = state::LabelPurchases::Outcome;
    // A rate is bought by one press only: one that gave no label here is not offered again.
    const bool freshRates = !unattended() && requested.outcome != Outcome::Printed &&
                            requested.outcome != Outcome::RecordedUnprinted &&
                            requested.outcome != Outcome::BoughtNotRecorded;
    finishPurchase(ticket, requested.outcome);
    if (freshRates) {
        co_await offerFreshRates(*order);
    }
}

void NewLabelModel::tellEnd(const label::PurchaseSnapshot& order, state::LabelPurchases::Outcome end,
                            const std::string& detail, bool popup)
{
    const label::Purchase::Outcome told =
        label::PurchaseWords::told(end, state::LabelPurchases::nameOf(order).toStdString(), detail);
    setBanner(Banner{told.text, told.ok});
    m_state.errorLog().record("Buy & Print", Error(told.text), popup && !unattended());
    if (unattended()) {
        // Nothing was bought (or it is not known yet, and the owner refuses the parcel): the
        // next page keeps the parcel's reference.
        const std::string name = state::LabelPurchases::nameOf(order).toStdString();
        const auto subject = label::PurchaseSubject::of(name, order.reference, m_state.clock().now());
        tellNextPage(order, {}, label::PurchaseWords::told(end, subject.plain, detail), subject);
    }
}

QCoro::Task<NewLabelModel::Requested> NewLabelModel::requestLabel(label::PurchaseSnapshot order,
                                                                  state::LabelPurchases::Ticket& ticket)
{
    using Outcome = state::LabelPurchases::Outcome;
    const shipping::ShippoClient& client = m_state.shippo();
    const auto cancel = m_state.cancellation();
    const std::string rateId = order.rate.objectId;
    const std::string fileType = label::Purchase::labelFileType(order.carrier);
    const std::string metadata = label::Purchase::metadata(order);
    // The entry is written before the request leaves: a label bought by a program that dies
    // before its row is stored is found again at the next start.
    const stores::PendingLabelJournal& journal = m_state.pendingLabels().journal();
    shipping::ShippoKeys& keys = m_state.keys();
    const auto request = std::make_shared<stores::RequestedLabel>(m_state.labelPurchases().entry(ticket));
    auto buy = [&client, &journal, &keys, request, cancel, rateId, fileType, metadata] {
        // The purchase goes with the token read here, and the entry names it by its fingerprint:
        // only that key's list of the rate can tell later that nothing was bought.
        const std::string token = keys.activeToken().value_or("");
        if (!token.empty()) {
            request->keyFingerprint = shipping::ShippoKeys::fingerprint(token);
        }
        try {
            journal.writeRequest(*request);
        }
        catch (const std::exception& error) {
            // The request does not leave without its entry.
            throw label::RequestNotWritten(label::PurchaseWords::notWritten(error), error.what());
        }
        // The disk catches up while the request is on its way; a purchase waits for neither.
        QThreadPool::globalInstance()->start([&journal, written = *request] {
            try {
                journal.syncRequest(written);
            }
            catch (const std::exception&) {
                // The entry is in place all the same; only a power cut could take it now.
            }
        });
        return client.purchase(rateId, fileType, metadata, cancel.get(), &token);
    };
    Requested requested;
    std::exception_ptr failure;
    try {
        requested.transaction = co_await inBackground(buy);
    }
    catch (...) {
        failure = std::current_exception();
    }
    m_state.labelPurchases().entry(ticket).keyFingerprint = request->keyFingerprint;
    if (!failure) {
        co_return requested;
    }
    std::optional<shipping::ShippoTransaction> incomplete;
    try {
        std::rethrow_exception(failure);
    }
    catch (const shipping::PurchaseIncomplete& bought) {
        incomplete.emplace();
        incomplete->objectId = bought.transactionId();
    }
    catch (const label::RequestNotWritten& notWritten) {
        // The file it could not write is for support, not for the page.
        m_state.errorLog().record("Buy & Print",
                                  SystemError(label::PurchaseWords::entryNotWritten(
                                      state::LabelPurchases::nameOf(order).toStdString(), notWritten.detail())),
                                  false);
        tellEnd(order, Outcome::NotSent, notWritten.reason(), true);
        requested.outcome = Outcome::NotSent;
        co_return requested;
    }
    catch (const std::exception& error) {
        if (!label::RequestedPurchase::mayHaveBought(error)) {
            tellEnd(order, Outcome::Refused, label::PurchaseWords::failure(error), true);
            requested.outcome = Outcome::Refused;
            co_return requested;
        }
        // What became of a label that may be bought is said when the carrier has told.
        m_state.errorLog().record(
            "Buy & Print",
            Error(label::PurchaseWords::answerLost(state::LabelPurchases::nameOf(order).toStdString(), error)), false);
    }
    if (incomplete) {
        requested.outcome = co_await recordUnprintedLabel(order, *incomplete, failure, ticket);
        co_return requested;
    }
    co_return co_await checkLostAnswer(order, ticket);
}

QCoro::Task<state::LabelPurchases::Outcome> NewLabelModel::recordAndPrint(label::PurchaseSnapshot order,
                                                                          shipping::ShippoTransaction transaction,
                                                                          bool lostAnswer,
                                                                          state::LabelPurchases::Ticket& ticket)
{
    using Outcome = state::LabelPurchases::Outcome;
    if (!transaction.labelUrl || transaction.labelUrl->empty()) {
        co_return co_await recordUnprintedLabel(
            order, transaction,
            std::make_exception_ptr(shipping::ShippoError::api(std::string(label::Purchase::noLabelUrl))), ticket);
    }
    const shipping::ShippoClient& client = m_state.shippo();
    const auto cancel = m_state.cancellation();
    const std::string labelUrl = *transaction.labelUrl;
    auto download = [&client, cancel, labelUrl] { return client.downloadLabel(labelUrl, cancel.get()); };
    std::optional<std::string> labelBytes;
    std::exception_ptr failure;
    try {
        labelBytes = co_await inBackground(download);
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return co_await recordUnprintedLabel(order, transaction, failure, ticket);
    }

    // The USPS invoice is drawn before the row is written, which holds it; the row is stored as
    // soon as the label is in, before anything can hang in the spooler, wait in a dialog or
    // wait for the FedEx invoice's download.
    std::optional<std::string> customsPDF;
    std::optional<std::string> invoiceNote;
    const std::string invoiceUrl = transaction.commercialInvoiceUrl.value_or("");
    if (order.carrier == Carrier::Usps && order.international) {
        const printing::CommercialInvoice::Data invoice =
            label::Purchase::invoiceData(label::Purchase::invoiceNumber(order.reference, transaction.trackingNumber),
                                         order.recipient, order.svcClass, order.customs, m_state.clock().now());
        customsPDF = m_drawInvoice(invoice);
        if (!customsPDF) {
            invoiceNote = std::string(label::Purchase::invoiceNotDrawnNote);
        }
    }
    const stores::ShipmentRecord row =
        label::Purchase::record(order, transaction, labelBytes, customsPDF, m_state.clock());
    const std::optional<label::Purchase::NotSaved> insertFailure = co_await insertRecord(row, ticket);
    // Neither stored nor kept: the entry stays for the look-up, which records the label once
    // there is room.
    const bool recorded = !insertFailure || insertFailure->kept;
    if (order.carrier != Carrier::Usps && !invoiceUrl.empty()) {
        auto fetch = [&client, cancel, invoiceUrl] { return client.downloadLabel(invoiceUrl, cancel.get()); };
        try {
            customsPDF = co_await inBackground(fetch);
        }
        catch (const std::exception& error) {
            invoiceNote = label::Purchase::invoiceDownloadFailedNote(error.what());
            m_state.errorLog().record("FedEx Commercial Invoice", error, false);
        }
        if (customsPDF) {
            co_await addCustomsDocument(row, *customsPDF);
        }
    }

    const std::string notes = co_await printLabel(order, transaction, *labelBytes, customsPDF, !insertFailure);
    // No remark on printing: the label went to the Zebra queue (or through the dialogs).
    const bool sentToPrinter = notes.empty();
    if (!recorded && sentToPrinter) {
        // Its recovery records it as printed, not as one to print.
        m_state.labelPurchases().markPrinted(ticket);
    }
    std::string banner = notes + invoiceNote.value_or("");
    if (insertFailure) {
        banner += label::Purchase::notSavedNote(*insertFailure);
    }
    if (lostAnswer) {
        // After the raw failure in the error log: what became of it.
        m_state.errorLog().record(
            "Buy & Print",
            Error(label::RequestedPurchase::foundAtOnceText(m_state.labelPurchases().entry(ticket), transaction)),
            false);
    }
    m_state.setLastShipmentSummary(
        QString::fromStdString(label::Purchase::summary(transaction.trackingNumber, order.rate.amount)));
    const label::Purchase::Outcome outcome = label::Purchase::successBanner(banner);
    setBanner(Banner{outcome.text, outcome.ok});
    resetAfterPurchase(order);
    if (unattended()) {
        // Nobody sees this page's banner any more: the page open now (or next) is told instead.
        // A label left unprinted is what it asks for, unless a commercial invoice waits too.
        const auto subject = label::PurchaseSubject::of(order.recipient.name, order.reference, row.createdAt);
        const bool asksReprint = recorded && !sentToPrinter && !customsPDF;
        tellNextPage(order, order.reference,
                     label::HandedOverPurchase::notice(subject.plain, !insertFailure, sentToPrinter, banner, moment()),
                     subject, asksReprint ? transaction.objectId : std::string());
    }
    if (!recorded) {
        co_return Outcome::BoughtNotRecorded;
    }
    co_return sentToPrinter ? Outcome::Printed : Outcome::RecordedUnprinted;
}

QCoro::Task<std::string> NewLabelModel::printLabel(label::PurchaseSnapshot order,
                                                   shipping::ShippoTransaction transaction, std::string labelBytes,
                                                   std::optional<std::string> customsPDF, bool inLog)
{
    std::string notes;
    if (order.carrier == Carrier::Usps) {
        const printing::LabelPrinter& printer = m_state.labelPrinter();
        auto print = [&printer, bytes = labelBytes, zebra = zebraQueue(), document = documentQueue(),
                      tracking = transaction.trackingNumber.value_or("")] {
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
        co_return notes;
    }
    PdfPrintService& pdfPrinter = m_state.desktop().pdfPrinter;
    // After Sign Out no print dialog may open in front of the next clerk, nor once the
    // application quits: what is not printed by then waits in My Mailing Log, and the error
    // log says so.
    label::HandedOverPurchase::Unprinted unprinted;
    if (unattended()) {
        unprinted.label = true;
    }
    else {
        const QByteArray labelPdf = QByteArray::fromStdString(labelBytes);
        const QString labelTitle = QStringLiteral("FedEx label");
        const PrintOutcome printed = co_await pdfPrinter.print(labelPdf, labelTitle, nullptr);
        if (printed.kind() == PrintOutcome::Kind::Failed) {
            notes += label::Purchase::printFailedNote(printed.failure());
            m_state.errorLog().record("Print Label", SystemError(printed.failure()), false);
        }
        else if (printed != PrintOutcome::Completed) {
            notes += label::Purchase::dialogCancelledNote;
        }
    }
    if (customsPDF && unattended()) {
        unprinted.invoice = true;
    }
    else if (customsPDF) {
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
    if (unprinted.label || unprinted.invoice) {
        notes += label::HandedOverPurchase::unprintedNote(unprinted);
        const Error entry(label::HandedOverPurchase::unprintedEntry(order.recipient.name, transaction.trackingNumber,
                                                                    unprinted, moment(), inLog));
        m_state.errorLog().record("Print Label", entry, false);
    }
    co_return notes;
}

} // namespace postwick::gui::newlabel
