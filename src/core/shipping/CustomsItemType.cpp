/*
 * Keeps every per-type customs fact in one constant table and answers each query by indexing it
 * with the enum value. Raw-value parsing and the all-types list walk the same table, so its row
 * order sets the order of the list.
 */
#include "core/shipping/CustomsItemType.h"

#include <array>

namespace postwick::shipping {

namespace {

struct CustomsItemTypeRow {
    CustomsItemType type;
    std::string_view rawValue;
    std::string_view description;
    std::string_view tariffNumber;
    std::string_view invoiceExtraLine; // empty: none
};

constexpr std::string_view numismatic = "Numismatic Study Item";

// Rows are indexed by the enum's integer value, so they must stay in the enum's declaration order,
// one row per case.
constexpr std::array<CustomsItemTypeRow, 5> rows{{
    {CustomsItemType::Gold, "gold", numismatic, "71189000", ""},
    {CustomsItemType::Silver, "silver", numismatic, "71181000", ""},
    {CustomsItemType::Currency, "currency", numismatic, "49070030", ""},
    {CustomsItemType::ReadingMaterial, "readingMaterial", "Reading Material", "4901.10.0040", ""},
    {CustomsItemType::InvestmentGold, "investmentGold", numismatic, "71189000",
     "Investment Gold Coin. ex-legal tender. 0% Duty, 0% VAT (VAT Notice 702/21A)"},
}};

const CustomsItemTypeRow& row(CustomsItemType type) noexcept
{
    return rows[static_cast<std::size_t>(type)];
}

} // namespace

std::string_view rawValue(CustomsItemType type) noexcept
{
    return row(type).rawValue;
}

std::optional<CustomsItemType> customsItemTypeFromRawValue(std::string_view text) noexcept
{
    for (const auto& entry : rows) {
        if (entry.rawValue == text) {
            return entry.type;
        }
    }
    return std::nullopt;
}

const std::vector<CustomsItemType>& allCustomsItemTypes()
{
    // Built once from the rows on first call; every caller gets a reference to the same vector.
    static const std::vector<CustomsItemType> all = [] {
        std::vector<CustomsItemType> types;
        for (const auto& entry : rows) {
            types.push_back(entry.type);
        }
        return types;
    }();
    return all;
}

std::string_view declarationDescription(CustomsItemType type) noexcept
{
    return row(type).description;
}

std::string_view tariffNumber(CustomsItemType type) noexcept
{
    return row(type).tariffNumber;
}

std::optional<std::string_view> invoiceExtraLine(CustomsItemType type) noexcept
{
    const std::string_view line = row(type).invoiceExtraLine;
    // An empty table entry stands for no extra line, so only investment gold gives one.
    return line.empty() ? std::nullopt : std::optional(line);
}

} // namespace postwick::shipping
