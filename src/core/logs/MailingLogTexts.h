#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shipping/ShippoTrackStatus.h"
#include "core/stores/ShipmentRecord.h"

namespace postwick::logs {

// The texts of the mailing-log screen and its actions.

// A record's status as the detail pane reads it.
[[nodiscard]] std::string friendlyStatus(std::string_view status);

// Table cells.
[[nodiscard]] std::string typeText(const stores::ShipmentRecord& record);
// "1 items" as well: the count line is not pluralised.
[[nodiscard]] std::string countText(std::size_t count);

// One label and value of the detail pane; a row has a left field and maybe a right one.
struct DetailField {
    std::string label;
    std::string value;

    friend bool operator==(const DetailField&, const DetailField&) = default;
};

struct DetailRow {
    DetailField left;
    std::optional<DetailField> right;

    friend bool operator==(const DetailRow&, const DetailRow&) = default;
};

// The detail pane of a record, top to bottom; `date` is createdAt as the screen shows it.
[[nodiscard]] std::vector<DetailRow> detailRows(const stores::ShipmentRecord& record, const std::string& date);

// The carrier token of a tracking request: "fedex" when the carrier names FedEx in any case.
[[nodiscard]] std::string trackingCarrier(std::string_view carrier);

// What a tracking answer shows, and whether it marks the row delivered.
struct TrackingOutcome {
    std::string statusLine;
    bool delivered = false;

    friend bool operator==(const TrackingOutcome&, const TrackingOutcome&) = default;
};
[[nodiscard]] TrackingOutcome trackingOutcome(const shipping::ShippoTrackStatus& answer);

// The status a refund answer gives the row, and what the status line reads.
struct RefundOutcome {
    std::string status;
    std::string statusLine;

    friend bool operator==(const RefundOutcome&, const RefundOutcome&) = default;
};
[[nodiscard]] RefundOutcome refundOutcome(const std::optional<std::string>& answeredStatus);

// Status lines of the actions.
inline constexpr std::string_view requestingRefund = "Requesting refund…";
inline constexpr std::string_view checkingStatus = "Checking…";
inline constexpr std::string_view fetchingCustomsDocs = "Fetching customs docs…";
inline constexpr std::string_view labelSentToPrinter = "Label sent to the printer.";
inline constexpr std::string_view customsSentToPrinter = "Customs docs sent to the printer.";
inline constexpr std::string_view printDialogCancelled = "Print dialog cancelled.";
inline constexpr std::string_view customsNotPdf = "Customs docs download failed: not a PDF document.";
[[nodiscard]] std::string customsDownloadFailed(std::string_view description);
[[nodiscard]] std::string copiedTracking(std::string_view tracking);
[[nodiscard]] std::string importedText(std::size_t added, std::string_view fileName, std::size_t refusedLines);
[[nodiscard]] std::string importFailed(std::string_view description);
[[nodiscard]] std::string exportedText(std::string_view fileName);
[[nodiscard]] std::string exportFailed(std::string_view description);
// A long import or export under way: "Importing… 42%" (done from 0 to 1, rounded down).
[[nodiscard]] std::string workProgress(std::string_view doing, double done);
[[nodiscard]] std::string logWriteFailed(std::string_view description);

// Whether a downloaded document starts like a PDF file ("%PDF-").
[[nodiscard]] bool looksLikePdf(std::string_view bytes) noexcept;

} // namespace postwick::logs
