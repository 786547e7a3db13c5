#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/label/PurchaseSnapshot.h"
#include "core/printing/CommercialInvoice.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/stores/ShipmentRecord.h"

namespace postwick::platform {
class Clock;
}

namespace postwick::label {

// The texts and records of buying a label: what goes to the carrier with the purchase, what
// the mailing log keeps, what the invoice shows and what the screen says afterwards.
struct Purchase final {
    // A banner text with its colour (ok: green).
    struct Outcome {
        std::string text;
        bool ok = false;

        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // "PW|name|city state|carrier service|amount": bars in the free fields become "/", which
    // are then cut to 28, 22 and 32 characters.
    [[nodiscard]] static std::string metadata(const PurchaseSnapshot& order);
    // "ZPLII" for USPS, "PDF" for FedEx.
    [[nodiscard]] static std::string labelFileType(shipping::Carrier carrier);
    // The extra service at home, the customs line abroad; then the insurance when typed.
    [[nodiscard]] static std::string servicesText(const PurchaseSnapshot& order);
    // The mailing-log row of the bought label, dated now; status "PRINTED".
    [[nodiscard]] static stores::ShipmentRecord
    record(const PurchaseSnapshot& order, const shipping::ShippoTransaction& transaction,
           std::optional<std::string> label, std::optional<std::string> customsPDF, const platform::Clock& clock);
    // What the transaction and its documents give a row: tracking, transaction id, addresses, bytes.
    static void applyTransaction(stores::ShipmentRecord& record, const shipping::ShippoTransaction& transaction,
                                 std::optional<std::string> label, std::optional<std::string> customsPDF);

    // Whether the purchase of that row prints the carrier's commercial invoice beside the label
    // (a FedEx parcel abroad), which My Mailing Log prints again with Customs Docs. A USPS
    // parcel's invoice is printed before rating, not by its purchase.
    [[nodiscard]] static bool printsCarrierInvoice(const stores::ShipmentRecord& row);

    // The row's recipient: the name upper-cased, then the address on one line.
    [[nodiscard]] static std::string recipientLine(const shipping::ShippoAddress& recipient);

    // "USPS First-Class", "USPS Priority", "USPS Express" for the international classes, else "USPS".
    [[nodiscard]] static std::string shipVia(shipping::ServiceClass svcClass);
    // The reference, else the tracking number, else "—".
    [[nodiscard]] static std::string invoiceNumber(std::string_view reference,
                                                   const std::optional<std::string>& trackingNumber);
    // The commercial invoice of the declaration; a value that is not a number counts as 25.
    [[nodiscard]] static printing::CommercialInvoice::Data
    invoiceData(std::string invoiceNumber, const shipping::ShippoAddress& recipient, shipping::ServiceClass svcClass,
                const shipping::CustomsInfo& customs, std::chrono::system_clock::time_point date);

    // The status strip's last shipment: "1Z999 ($9.85)", "no tracking ($9.85)".
    [[nodiscard]] static std::string summary(const std::optional<std::string>& trackingNumber, std::string_view amount);

    // Notes added to the success banner, each beginning with a space.
    // The label printer's status line, unless the ZPL went to the Zebra queue in time.
    [[nodiscard]] static std::optional<std::string> printerStatusNote(std::string_view statusLine);
    [[nodiscard]] static std::string printFailedNote(std::string_view description);
    // The spooler could not say whether it took the label: no advice to reprint.
    [[nodiscard]] static std::string printUnconfirmedNote(std::string_view description);
    static constexpr std::string_view dialogCancelledNote = " (print dialog cancelled — use Reprint from the log)";
    static constexpr std::string_view invoicePrintedNote = " FedEx commercial invoice printed.";
    static constexpr std::string_view invoicePrintCancelledNote =
        " (FedEx commercial invoice print cancelled — it's needed in the doc pouch)";
    [[nodiscard]] static std::string invoiceDownloadFailedNote(std::string_view description);
    static constexpr std::string_view invoiceNotDrawnNote = " (commercial invoice could not be drawn)";
    // Why the row is not in the mailing log, and whether it is kept to be added when the log is free.
    struct NotSaved {
        std::string description;
        bool kept = false;
    };
    [[nodiscard]] static std::string notSavedNote(const NotSaved& notSaved);
    // What the clerk does about a row that could be neither stored nor kept.
    static constexpr std::string_view notKeptAdvice =
        ". Postwick could not keep it aside either: free space on the disk, and Postwick finds this label at the "
        "carrier and records it, at the latest when it next starts. Don't buy it again";

    // "Success!" and the notes; green only without notes.
    [[nodiscard]] static Outcome successBanner(std::string_view notes);
    // A bought label that could not be printed: the failure, then where the label is now, or
    // the insert's note when the row could not be written.
    [[nodiscard]] static Outcome recordedBanner(std::string_view failure, const std::optional<NotSaved>& notSaved);

    static constexpr std::string_view noLabelUrl = "Purchase succeeded but no label URL was returned.";
    static constexpr std::string_view invoiceNotDrawn = "The commercial invoice could not be drawn.";
    // What printing the invoice from the paperwork sheet says when it went out.
    [[nodiscard]] static std::string invoiceSentText(std::string_view documentQueue);
    [[nodiscard]] static std::string invoiceFailedText(std::string_view description);
};

} // namespace postwick::label
