/*
 * Maps each extra service to its raw value and menu title through one constexpr table indexed by
 * the enumerator's value. The reverse lookup searches the same table, and the per-carrier menus
 * are function-local statics built once.
 */
#include "core/shipping/ServiceOption.h"

#include <array>

namespace postwick::shipping {

namespace {

struct ServiceOptionRow {
    ServiceOption option;
    std::string_view rawValue;
    std::string_view title;
};

// The rows must follow the declaration order, because row() indexes by integer value: FedexNone
// has value 4 and is rows[4].
constexpr std::array<ServiceOptionRow, 7> rows{{
    {ServiceOption::Tracking, "tracking", "USPS Tracking"},
    {ServiceOption::Signature, "signature", "Signature Confirmation"},
    {ServiceOption::Certified, "certified", "Certified Mail"},
    {ServiceOption::Adult, "adult", "Adult Signature Required"},
    {ServiceOption::FedexNone, "fedexNone", "No Signature Required"},
    {ServiceOption::FedexIndirect, "fedexIndirect", "Indirect Signature Required"},
    {ServiceOption::FedexDirect, "fedexDirect", "Direct Signature Required"},
}};

// The argument must be a declared enumerator, because the index is not checked.
const ServiceOptionRow& row(ServiceOption option) noexcept
{
    return rows[static_cast<std::size_t>(option)];
}

} // namespace

std::string_view rawValue(ServiceOption option) noexcept
{
    return row(option).rawValue;
}

std::string_view title(ServiceOption option) noexcept
{
    return row(option).title;
}

// The raw values are distinct, so at most one row matches, and "FedexDirect" with a capital F
// matches none.
std::optional<ServiceOption> serviceOptionFromRawValue(std::string_view text) noexcept
{
    for (const auto& entry : rows) {
        if (entry.rawValue == text) {
            return entry.option;
        }
    }
    return std::nullopt;
}

const std::vector<ServiceOption>& allServiceOptions()
{
    static const std::vector<ServiceOption> all = [] {
        std::vector<ServiceOption> options;
        for (const auto& entry : rows) {
            options.push_back(entry.option);
        }
        return options;
    }();
    return all;
}

const std::vector<ServiceOption>& serviceOptionsFor(Carrier carrier)
{
    using enum ServiceOption;
    static const std::vector<ServiceOption> usps{Tracking, Signature, Certified, Adult};
    static const std::vector<ServiceOption> fedex{FedexNone, FedexIndirect, FedexDirect, Adult};
    // Every carrier other than Usps gets the FedEx list.
    return carrier == Carrier::Usps ? usps : fedex;
}

} // namespace postwick::shipping
