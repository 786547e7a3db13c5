#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postwick::logs {

// The mark a refund status puts over a mailing-log row's date.
struct RefundBadge {
    enum class Colour { Orange, Green, Red };

    std::string text;
    Colour colour = Colour::Orange;

    friend bool operator==(const RefundBadge&, const RefundBadge&) = default;
};

// Nothing for a status that is no refund state (compared exactly, case included).
[[nodiscard]] std::optional<RefundBadge> refundBadge(std::string_view status);

} // namespace postwick::logs
