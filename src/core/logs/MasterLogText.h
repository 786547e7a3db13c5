#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/shipping/MasterEntry.h"

namespace postwick::logs {

using TimePoint = std::chrono::system_clock::time_point;

// The texts of the master log: its summary, its table cells and its CSV export. Dates are in
// the local time zone and the user's current locale.

// The status counts as a finished label ("SUCCESS" in any case).
[[nodiscard]] bool isSuccess(const shipping::MasterEntry& entry);
// "3 shipments • $12.25 postage": every row counted, only successful labels summed.
[[nodiscard]] std::string summaryLine(const std::vector<shipping::MasterEntry>& entries);

// Date/Time cell: "MM/dd/yy, h:mm a", or "—" without a date.
[[nodiscard]] std::string tableDate(const std::optional<TimePoint>& date);
// Recipient cell: "RECIPIENT, place", or the recipient alone when the place is empty.
[[nodiscard]] std::string tableRecipient(const shipping::MasterEntry& entry);
// Postage cell: "$ 8.19".
[[nodiscard]] std::string tablePostage(double amount);

// The CSV export: a header line, then one line per entry in list order, every field quoted
// with inner quotes doubled, each line ended by a line feed. UTF-8, no byte-order mark.
[[nodiscard]] std::string masterLogCSV(const std::vector<shipping::MasterEntry>& entries);
// "Postwick Master Log 2024-03-07.csv" for the day of `today`.
[[nodiscard]] std::string masterLogFileName(TimePoint today);

} // namespace postwick::logs
