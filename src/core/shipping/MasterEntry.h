#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace postwick::shipping {

// One row of the master log: a label of the account's history.
struct MasterEntry {
    std::string id; // the transaction's object id
    std::optional<std::chrono::system_clock::time_point> date;
    std::string recipient; // upper-cased, or "—"
    std::string company;
    std::string place; // city and state
    std::string country;
    std::string service; // carrier and service level, or "—"
    double amount = 0;   // postage in dollars; 0 when unreadable
    std::string tracking;
    std::string trackingURL;
    std::string status; // as received
    bool test = false;

    // "Printed", "Refunded", "Refund Pending", "Processing", else the status capitalised word by word.
    [[nodiscard]] std::string statusDisplay() const;
};

} // namespace postwick::shipping
