#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace postwick::shipping {

// The label carriers; the raw values are the carrier API's lower-case carrier tokens.
enum class Carrier { Usps, Fedex };

[[nodiscard]] std::string_view rawValue(Carrier carrier) noexcept;
// Exact, case-sensitive: only "usps" and "fedex".
[[nodiscard]] std::optional<Carrier> carrierFromRawValue(std::string_view text) noexcept;
// USPS, then FedEx.
[[nodiscard]] const std::vector<Carrier>& allCarriers();

} // namespace postwick::shipping
