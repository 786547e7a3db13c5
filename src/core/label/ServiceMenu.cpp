/*
 * Builds the extra-service pull-down for a carrier and maps each service option to its icon
 * resource. build takes the carrier's option list from shipping::serviceOptionsFor and makes one
 * row per option. It fetches icons through iconName for the face and for every row. decode turns a
 * row's code back into an option through the shipping raw-value lookup.
 */
#include "core/label/ServiceMenu.h"

namespace postwick::label {

using shipping::ServiceOption;

namespace {

// The closed menu's face shows the selected option's icon at 18, while each open row shows its
// icon at 56.
constexpr int faceIconSize = 18;
constexpr int rowIconSize = 56;

// Turns the static view from iconResource into the owned optional string that build passes as a
// face or row icon.
std::optional<std::string> iconName(ServiceOption option)
{
    const auto icon = ServiceMenu::iconResource(option);
    return icon ? std::optional<std::string>(*icon) : std::nullopt;
}

} // namespace

std::optional<std::string_view> ServiceMenu::iconResource(ServiceOption option) noexcept
{
    switch (option) {
    case ServiceOption::Tracking:
        return "service_usps_tracking";
    case ServiceOption::Certified:
        return "service_certified_mail";
    case ServiceOption::Adult:
        return "service_adult_signature";
    case ServiceOption::Signature:
    case ServiceOption::FedexIndirect:
    case ServiceOption::FedexDirect:
        return "service_signature";
    // FedexNone breaks out to the nullopt return, so its face and row show text alone.
    case ServiceOption::FedexNone:
        break;
    }
    return std::nullopt;
}

PullDownMenu ServiceMenu::build(ServiceOption selection, shipping::Carrier carrier)
{
    PullDownMenu menu;
    menu.face = {std::string(shipping::title(selection)), iconName(selection), faceIconSize};
    // A selection that is not among this carrier's options leaves every row unchecked, though the
    // face still shows it.
    for (ServiceOption option : shipping::serviceOptionsFor(carrier)) {
        menu.rows.push_back({.title = std::string(shipping::title(option)),
                             .icon = iconName(option),
                             .iconSize = rowIconSize,
                             .code = std::string(shipping::rawValue(option)),
                             .checked = option == selection});
    }
    return menu;
}

std::optional<ServiceOption> ServiceMenu::decode(std::string_view code)
{
    return shipping::serviceOptionFromRawValue(code);
}

} // namespace postwick::label
