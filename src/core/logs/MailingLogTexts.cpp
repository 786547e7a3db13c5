/*
 * Produces the strings of the mailing-log screen from shipment records and Shippo answers. These
 * are the status wording, the detail-pane rows, the carrier token for tracking, and the status
 * line and delivered flag of a tracking answer. They also cover the row status and line a refund
 * answer gives, and the status lines of imports, exports and other actions. Each function only
 * returns a value; callers store or show it.
 */
#include "core/logs/MailingLogTexts.h"

#include <algorithm>

#include "core/text/Case.h"
#include "core/text/Numbers.h"

namespace postwick::logs {

namespace {

// Shows an em dash for an empty value so that no detail field is left blank.
std::string orDash(const std::string& text)
{
    return text.empty() ? std::string("—") : text;
}

} // namespace

std::string friendlyStatus(std::string_view status)
{
    // Compared exactly, case included, over the same refund statuses that refundBadge marks.
    // REFUND_REQUESTED reads the same as pending.
    if (status == "REFUND_PENDING" || status == "REFUND_REQUESTED") {
        return "Refund pending (USPS: up to 14 days)";
    }
    if (status == "REFUNDED") {
        return "Refunded";
    }
    if (status == "REFUND_ERROR") {
        return "Refund failed — see Error Log";
    }
    if (status == "PRINTED") {
        return "Printed";
    }
    if (status == "DELIVERED") {
        return "Delivered";
    }
    // An empty status shows a dash; any other unlisted status is shown as stored.
    if (status.empty()) {
        return "—";
    }
    return std::string(status);
}

std::string typeText(const stores::ShipmentRecord& record)
{
    return record.carrier + " " + record.service;
}

std::string countText(std::size_t count)
{
    return std::to_string(count) + " items";
}

std::vector<DetailRow> detailRows(const stores::ShipmentRecord& record, const std::string& date)
{
    // Rows in display order. Postage is given two decimals (8.2 becomes "$8.20"), and a declared
    // value of "25.00" becomes "$25.00". Test-mode records get " (TEST)" after their status, and
    // the status row has no right field.
    std::vector<DetailRow> rows{
        {{"Shipment Number:", record.tracking}, DetailField{"Transaction ID:", record.transactionID}},
        {{"Print Date & Time:", date}, DetailField{"Postage Class:", typeText(record)}},
        {{"Postage Amount:", "$" + text::formatFixed(record.postage, 2)},
         DetailField{"Services:", orDash(record.services)}},
        {{"Weight:", record.weight},
         DetailField{"Declared Value:", record.declaredValue.empty() ? "—" : "$" + record.declaredValue}},
        {{"Status:", friendlyStatus(record.status) + (record.testMode ? " (TEST)" : "")}, std::nullopt},
        {{"Address:", record.recipient}, DetailField{"Reference:", orDash(record.reference)}},
    };
    // The description row is added only when there is text, so the pane has six or seven rows.
    if (!record.descriptionText.empty()) {
        rows.push_back({{"Description:", record.descriptionText}, std::nullopt});
    }
    return rows;
}

std::string trackingCarrier(std::string_view carrier)
{
    // Any carrier whose lowercased name contains "fedex" gives "fedex"; every other name, the
    // empty one included, gives "usps".
    return text::lower(carrier).find("fedex") != std::string::npos ? "fedex" : "usps";
}

TrackingOutcome trackingOutcome(const shipping::ShippoTrackStatus& answer)
{
    // Without a tracking status the line is "UNKNOWN: " with empty details. Only the exact word
    // "DELIVERED", case included, marks the row delivered.
    std::string word = "UNKNOWN";
    std::string details;
    if (answer.trackingStatus) {
        if (answer.trackingStatus->status) {
            word = *answer.trackingStatus->status;
        }
        details = answer.trackingStatus->statusDetails.value_or("");
    }
    return {word + ": " + details, word == "DELIVERED"};
}

RefundOutcome refundOutcome(const std::optional<std::string>& answeredStatus)
{
    // Upper-cased first, so "success" counts. "error" gives REFUND_ERROR with "Refund error — …".
    // "queued" gives REFUND_PENDING with "Refund queued — …". No answer gives REFUND_PENDING with
    // "Refund requested — …".
    const std::string word = answeredStatus ? text::upper(*answeredStatus) : std::string();
    if (word == "SUCCESS") {
        return {"REFUNDED", "Refunded."};
    }
    const std::string status = word == "ERROR" ? "REFUND_ERROR" : "REFUND_PENDING";
    return {status, "Refund " + (word.empty() ? std::string("requested") : text::lower(word)) +
                        " — USPS refunds take up to 14 days to approve."};
}

std::string customsDownloadFailed(std::string_view description)
{
    return "Customs docs download failed: " + std::string(description);
}

std::string copiedTracking(std::string_view tracking)
{
    return "Copied tracking " + std::string(tracking);
}

std::string importedText(std::size_t added, std::string_view fileName, std::size_t refusedLines)
{
    std::string line = "Imported " + std::to_string(added) + " shipments from " + std::string(fileName) + ".";
    // The refused-lines sentence is added only when at least one line was refused.
    if (refusedLines > 0) {
        line += " " + std::to_string(refusedLines) + " lines could not be stored — see Error Log.";
    }
    return line;
}

std::string importFailed(std::string_view description)
{
    return "Import failed: " + std::string(description);
}

std::string exportedText(std::string_view fileName)
{
    return "Exported to " + std::string(fileName) + ".";
}

std::string exportFailed(std::string_view description)
{
    return "Export failed: " + std::string(description);
}

std::string workProgress(std::string_view doing, double done)
{
    // Clamped to 0…1, then truncated: 0.429 gives 42, and 1.7 gives 100.
    const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100.0);
    return std::string(doing) + "… " + std::to_string(percent) + "%";
}

std::string logWriteFailed(std::string_view description)
{
    return "Could not update the mailing log: " + std::string(description);
}

bool looksLikePdf(std::string_view bytes) noexcept
{
    // Only the first five bytes are checked; a shorter or empty download is not a PDF.
    return bytes.starts_with("%PDF-");
}

} // namespace postwick::logs
