#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace postwick::shipping {

// What the goods of an international parcel are declared as; the raw value is the case name.
enum class CustomsItemType { Gold, Silver, Currency, ReadingMaterial, InvestmentGold };

[[nodiscard]] std::string_view rawValue(CustomsItemType type) noexcept;
// Exact, case-sensitive match of the case name ("Gold" gives nothing).
[[nodiscard]] std::optional<CustomsItemType> customsItemTypeFromRawValue(std::string_view text) noexcept;
// All five, in the order every item-type picker offers them.
[[nodiscard]] const std::vector<CustomsItemType>& allCustomsItemTypes();
// The line item's description and the declaration's contents explanation.
[[nodiscard]] std::string_view declarationDescription(CustomsItemType type) noexcept;
// The tariff (HS) number, exactly as it is sent.
[[nodiscard]] std::string_view tariffNumber(CustomsItemType type) noexcept;
// The extra line the commercial invoice and the paperwork print; investment gold only.
[[nodiscard]] std::optional<std::string_view> invoiceExtraLine(CustomsItemType type) noexcept;

} // namespace postwick::shipping
