#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace postwick::platform {
class Clock;
}

namespace postwick::stores {

// One row of the mailing log: a bought label with what is needed to reprint, track and
// refund it. A new record comes from `newRecord`, which dates it; a default-built one is
// dated at the epoch, which the log refuses to store.
struct ShipmentRecord {
    // A record for a label bought now: `createdAt` from the clock, every other field as new.
    [[nodiscard]] static ShipmentRecord newRecord(const platform::Clock& clock);

    std::int64_t id = 0; // given by the database
    std::chrono::system_clock::time_point createdAt{};
    std::string carrier = "USPS";
    std::string service;
    double postage = 0; // dollars
    std::string recipient;
    std::string services; // the extra services
    std::string tracking;
    std::string trackingURL;
    std::string weight; // as shown to the user
    double weightOz = 0;
    std::string descriptionText;
    std::string reference;
    std::string transactionID;
    std::string labelURL;
    std::string status = "PRINTED";
    bool testMode = false; // bought with a test key, or with no active key
    std::string zip11;
    std::string declaredValue;
    std::string groupCode; // only from an imported mail log
    std::string email;
    std::string balance;            // only from an imported mail log
    std::optional<std::string> zpl; // the label file as downloaded (ZPL or PDF); never in lists
    bool isIntl = false;
    std::string customsDocURL;
    std::optional<std::string> customsPDF; // never in lists
    bool hasCustomsPDF = false;            // set by list queries only

    // How lists show a row's date (in the current locale), and the desk's words the time of its purchase.
    static constexpr std::string_view listedDatePattern = "MM/dd/yy, h:mm a";

    static constexpr std::string_view statusPrinted = "PRINTED";
    static constexpr std::string_view statusRefundPending = "REFUND_PENDING";
    static constexpr std::string_view statusRefundRequested = "REFUND_REQUESTED";
    static constexpr std::string_view statusRefunded = "REFUNDED";
    static constexpr std::string_view statusRefundError = "REFUND_ERROR";
    static constexpr std::string_view statusDelivered = "DELIVERED";

    // Refunded, or its refund is with the carrier: its label is not to be printed or used. A
    // refund the carrier answered with an error leaves the label as it was.
    [[nodiscard]] static bool refundAsked(std::string_view status);
};

} // namespace postwick::stores
