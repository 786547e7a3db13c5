#pragma once

#include <chrono>
#include <string>

namespace postwick::logs {

// "SCAN Form 3-7-24.pdf" for the local day of `today`: month and day without leading zeros,
// two-digit year.
[[nodiscard]] std::string scanFormFileName(std::chrono::system_clock::time_point today);

} // namespace postwick::logs
