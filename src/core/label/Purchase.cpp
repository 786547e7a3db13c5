/*
 * Turns a PurchaseSnapshot and the carrier's transaction into everything a purchase produces: the
 * metadata sent with it, the label file type, the mailing-log row, the commercial invoice data,
 * and the notes and banners shown afterwards. record builds the row and hands the transaction's
 * fields to applyTransaction, which can also be called on its own. Rows store the carrier as
 * carrierWord's text, and printsCarrierInvoice compares against that same text, so the two must
 * stay in step. Each note begins with a space so it can follow "Success!" or a failure directly.
 */
#include "core/label/Purchase.h"

#include <algorithm>

#include "core/label/SectionTexts.h"
#include "core/label/Weights.h"
#include "core/text/Case.h"
#include "core/text/Characters.h"
#include "core/text/Numbers.h"

namespace postwick::label {

using shipping::Carrier;

namespace {

// A free field of the metadata line: the bar separates fields, so it may not appear inside one.
std::string metadataField(std::string text, std::size_t characters)
{
    // The bar is replaced before cutting, so "A|B" becomes "A/B" and the replacement counts toward
    // the limit.
    std::replace(text.begin(), text.end(), '|', '/');
    return text::characterPrefix(text, characters);
}

std::string carrierWord(Carrier carrier)
{
    // Any carrier other than Fedex is written as "USPS".
    return carrier == Carrier::Fedex ? "FedEx" : "USPS";
}

} // namespace

bool Purchase::printsCarrierInvoice(const stores::ShipmentRecord& row)
{
    // Needs a FedEx row abroad with either an invoice URL or a stored invoice PDF; a row with
    // neither does not count.
    return row.carrier == carrierWord(Carrier::Fedex) && row.isIntl &&
           (!row.customsDocURL.empty() || row.hasCustomsPDF);
}

std::string Purchase::metadata(const PurchaseSnapshot& order)
{
    const std::string place = order.recipient.city + " " + order.recipient.state;
    const std::string service = carrierWord(order.carrier) + " " + rateServiceName(order.rate);
    // The name is cut to 28 characters, "city state" to 22 and the service to 32. The amount is
    // appended uncut and without bar replacement.
    return "PW|" + metadataField(order.recipient.name, 28) + "|" + metadataField(place, 22) + "|" +
           metadataField(service, 32) + "|" + order.rate.amount;
}

std::string Purchase::labelFileType(Carrier carrier)
{
    return carrier == Carrier::Fedex ? "PDF" : "ZPLII";
}

std::string Purchase::servicesText(const PurchaseSnapshot& order)
{
    std::string text;
    // Abroad, the customs line replaces the extra service entirely: description, ", HS " code, ",
    // Declared $" value.
    if (order.international) {
        text = std::string(shipping::declarationDescription(order.customs.itemType)) + ", HS " +
               std::string(shipping::tariffNumber(order.customs.itemType)) + ", Declared $" + order.customs.value;
    }
    else {
        text = std::string(shipping::title(order.service));
    }
    // Insurance is appended at home and abroad whenever its text is non-empty, for example ",
    // Insurance $100".
    if (!order.insuranceValue.empty()) {
        text += ", Insurance $" + order.insuranceValue;
    }
    return text;
}

std::string Purchase::recipientLine(const shipping::ShippoAddress& recipient)
{
    return text::upper(recipient.name) + ", " + recipient.oneLine();
}

stores::ShipmentRecord Purchase::record(const PurchaseSnapshot& order, const shipping::ShippoTransaction& transaction,
                                        std::optional<std::string> label, std::optional<std::string> customsPDF,
                                        const platform::Clock& clock)
{
    stores::ShipmentRecord record = stores::ShipmentRecord::newRecord(clock);
    // totalPounds merges lb and oz, and weightOz keeps the same total in ounces: 1 lb 8 oz gives
    // 1.5 and 24.
    const double pounds = totalPounds(order.weightLb, order.weightOz);
    record.carrier = carrierWord(order.carrier);
    record.service = rateServiceName(order.rate);
    // An amount that does not parse is stored as postage 0 instead of failing the record.
    record.postage = text::parseDouble(order.rate.amount).value_or(0);
    record.recipient = recipientLine(order.recipient);
    record.services = servicesText(order);
    record.weight = weightDisplay(pounds);
    record.weightOz = pounds * 16;
    record.descriptionText = order.descriptionText;
    record.reference = order.reference;
    record.testMode = order.testMode;
    record.zip11 = order.recipient.zip;
    // The declared value is the customs value abroad and the insurance value at home.
    record.declaredValue = order.international ? order.customs.value : order.insuranceValue;
    record.email = order.recipient.email;
    record.isIntl = order.international;
    applyTransaction(record, transaction, std::move(label), std::move(customsPDF));
    return record;
}

void Purchase::applyTransaction(stores::ShipmentRecord& record, const shipping::ShippoTransaction& transaction,
                                std::optional<std::string> label, std::optional<std::string> customsPDF)
{
    // A missing tracking number or URL becomes an empty string. The label bytes go into zpl
    // whatever the label's file type.
    record.tracking = transaction.trackingNumber.value_or("");
    record.trackingURL = transaction.trackingUrlProvider.value_or("");
    record.transactionID = transaction.objectId;
    record.labelURL = transaction.labelUrl.value_or("");
    record.zpl = std::move(label);
    record.customsDocURL = transaction.commercialInvoiceUrl.value_or("");
    record.customsPDF = std::move(customsPDF);
}

std::string Purchase::shipVia(shipping::ServiceClass svcClass)
{
    // Only the three USPS international classes get their own name; every other class, FedEx ones
    // included, reads "USPS".
    switch (svcClass) {
    case shipping::ServiceClass::FirstClassIntl:
        return "USPS First-Class";
    case shipping::ServiceClass::PriorityIntl:
        return "USPS Priority";
    case shipping::ServiceClass::ExpressIntl:
        return "USPS Express";
    default:
        return "USPS";
    }
}

std::string Purchase::invoiceNumber(std::string_view reference, const std::optional<std::string>& trackingNumber)
{
    // An empty reference falls back to the tracking number: "" and "1Z999" give "1Z999", and no
    // tracking gives "—". A present but empty tracking string is returned as it is.
    if (!reference.empty()) {
        return std::string(reference);
    }
    return trackingNumber.value_or("—");
}

printing::CommercialInvoice::Data Purchase::invoiceData(std::string invoiceNumber,
                                                        const shipping::ShippoAddress& recipient,
                                                        shipping::ServiceClass svcClass,
                                                        const shipping::CustomsInfo& customs,
                                                        std::chrono::system_clock::time_point date)
{
    printing::CommercialInvoice::Data data;
    data.invoiceNumber = std::move(invoiceNumber);
    data.recipient = recipient;
    data.shipVia = shipVia(svcClass);
    data.date = date;
    data.itemDescription = std::string(shipping::declarationDescription(customs.itemType));
    data.hsCode = std::string(shipping::tariffNumber(customs.itemType));
    data.quantity = customs.quantity;
    data.value = invoiceValue(customs.value);
    // extraLine is set only for item types that have an extra invoice line.
    if (const auto extra = shipping::invoiceExtraLine(customs.itemType)) {
        data.extraLine = std::string(*extra);
    }
    return data;
}

std::string Purchase::summary(const std::optional<std::string>& trackingNumber, std::string_view amount)
{
    return trackingNumber.value_or("no tracking") + " ($" + std::string(amount) + ")";
}

std::optional<std::string> Purchase::printerStatusNote(std::string_view statusLine)
{
    // Silent only for a "Label sent" line that lacks "answered late". Every other status,
    // including a late answer, becomes a note with a leading space.
    if (statusLine.starts_with("Label sent") && statusLine.find("answered late") == std::string_view::npos) {
        return std::nullopt;
    }
    return " " + std::string(statusLine);
}

std::string Purchase::printFailedNote(std::string_view description)
{
    return " (print failed: " + std::string(description) + " — use Reprint from the log)";
}

std::string Purchase::printUnconfirmedNote(std::string_view description)
{
    return " (print not confirmed: " + std::string(description) + ")";
}

std::string Purchase::invoiceDownloadFailedNote(std::string_view description)
{
    return " (FedEx commercial invoice download failed: " + std::string(description) + ")";
}

std::string Purchase::notSavedNote(const NotSaved& notSaved)
{
    // Not kept either: the purchase's entry stays, and the look-up finds the label at the carrier.
    const std::string kept =
        notSaved.kept ? " — kept, and added to My Mailing Log as soon as the log is free" : std::string(notKeptAdvice);
    // notKeptAdvice begins with ". " so it reads on directly after the description, just as the
    // kept text does after its dash.
    return " (not saved in My Mailing Log: " + notSaved.description + kept + ")";
}

Purchase::Outcome Purchase::successBanner(std::string_view notes)
{
    // Any note at all, even one saying the invoice printed, turns the banner from green.
    return {"Success!" + std::string(notes), notes.empty()};
}

Purchase::Outcome Purchase::recordedBanner(std::string_view failure, const std::optional<NotSaved>& notSaved)
{
    // When the row could not be written, the not-saved note replaces the recorded-in-log text.
    // Either way the banner is not green.
    if (notSaved) {
        return {std::string(failure) + notSavedNote(*notSaved), false};
    }
    return {std::string(failure) + " — the label is recorded in My Mailing Log; reprint or refund it there.", false};
}

std::string Purchase::invoiceSentText(std::string_view documentQueue)
{
    // An empty queue means no document printer is set, so the text tells the clerk the invoice
    // opened in Preview instead.
    if (documentQueue.empty()) {
        return "Commercial invoice opened in Preview — set a document printer in Settings.";
    }
    return "Commercial invoice sent to " + std::string(documentQueue) + ".";
}

std::string Purchase::invoiceFailedText(std::string_view description)
{
    return "Invoice print failed: " + std::string(description);
}

} // namespace postwick::label
