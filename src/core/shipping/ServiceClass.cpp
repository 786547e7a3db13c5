/*
 * Maps each service level to its API token and display name through one constexpr table indexed by
 * the enumerator's value. The reverse lookup searches the same table, and the per-carrier menus
 * are fixed function-local statics. The returned views point at string literals and each vector is
 * built once, so returned references stay valid for the program's life.
 */
#include "core/shipping/ServiceClass.h"

#include <array>

namespace postwick::shipping {

namespace {

struct ServiceClassRow {
    ServiceClass serviceClass;
    std::string_view token;
    std::string_view displayName;
};

// The rows must follow the enumerators' declaration order, because row() indexes by integer value.
// For example, Fedex2DayAM has value 7 and rows[7] is its row, so a new service needs an
// enumerator and a row at the same position, with the array size raised to match.
constexpr std::array<ServiceClassRow, 20> rows{{
    {ServiceClass::Priority, "usps_priority", "Priority Mail"},
    {ServiceClass::GroundAdvantage, "usps_ground_advantage", "Ground Advantage"},
    {ServiceClass::Express, "usps_priority_express", "Priority Mail Express"},
    {ServiceClass::MediaMail, "usps_media_mail", "Media Mail"},
    {ServiceClass::FedexGround, "fedex_ground", "FedEx Ground"},
    {ServiceClass::FedexHomeDelivery, "fedex_home_delivery", "FedEx Home Delivery"},
    {ServiceClass::Fedex2Day, "fedex_2_day", "FedEx 2Day"},
    {ServiceClass::Fedex2DayAM, "fedex_2_day_am", "FedEx 2Day A.M."},
    {ServiceClass::FedexExpressSaver, "fedex_express_saver", "FedEx Express Saver"},
    {ServiceClass::FedexStandardOvernight, "fedex_standard_overnight", "FedEx Standard Overnight"},
    {ServiceClass::FedexPriorityOvernight, "fedex_priority_overnight", "FedEx Priority Overnight"},
    {ServiceClass::FedexFirstOvernight, "fedex_first_overnight", "FedEx First Overnight"},
    {ServiceClass::FedexIntlGround, "fedex_international_ground", "FedEx International Ground (CA/MX)"},
    {ServiceClass::FedexIntlEconomy, "fedex_international_economy", "FedEx International Economy"},
    {ServiceClass::FedexIntlPriority, "fedex_international_priority", "FedEx International Priority"},
    {ServiceClass::FedexIntlPriorityExpress, "fedex_international_priority_express",
     "FedEx International Priority Express"},
    {ServiceClass::FedexIntlFirst, "fedex_international_first", "FedEx International First"},
    {ServiceClass::FirstClassIntl, "usps_first_class_package_international_service",
     "First-Class Package International"},
    {ServiceClass::PriorityIntl, "usps_priority_mail_international", "Priority Mail International"},
    {ServiceClass::ExpressIntl, "usps_priority_mail_express_international", "Priority Mail Express International"},
}};

// The argument must be a declared enumerator, because the index is not checked against the table.
const ServiceClassRow& row(ServiceClass serviceClass) noexcept
{
    return rows[static_cast<std::size_t>(serviceClass)];
}

} // namespace

std::string_view rawValue(ServiceClass serviceClass) noexcept
{
    return row(serviceClass).token;
}

std::string_view displayName(ServiceClass serviceClass) noexcept
{
    return row(serviceClass).displayName;
}

// A linear search of the twenty rows. The tokens are distinct, so at most one row matches.
std::optional<ServiceClass> serviceClassFromRawValue(std::string_view text) noexcept
{
    for (const auto& entry : rows) {
        if (entry.token == text) {
            return entry.serviceClass;
        }
    }
    return std::nullopt;
}

const std::vector<ServiceClass>& allServiceClasses()
{
    // Filled on the first call from the table, so the order follows the table and therefore the
    // declaration order.
    static const std::vector<ServiceClass> all = [] {
        std::vector<ServiceClass> classes;
        for (const auto& entry : rows) {
            classes.push_back(entry.serviceClass);
        }
        return classes;
    }();
    return all;
}

// Each carrier and destination pair picks one of four static lists, and any carrier other than
// Usps gets a FedEx list. For example, Usps with international true gives FirstClassIntl,
// PriorityIntl and ExpressIntl.
const std::vector<ServiceClass>& serviceClassesFor(Carrier carrier, bool international)
{
    using enum ServiceClass;
    static const std::vector<ServiceClass> uspsDomestic{Priority, GroundAdvantage, Express, MediaMail};
    static const std::vector<ServiceClass> uspsInternational{FirstClassIntl, PriorityIntl, ExpressIntl};
    static const std::vector<ServiceClass> fedexDomestic{FedexGround,
                                                         FedexHomeDelivery,
                                                         Fedex2Day,
                                                         Fedex2DayAM,
                                                         FedexExpressSaver,
                                                         FedexStandardOvernight,
                                                         FedexPriorityOvernight,
                                                         FedexFirstOvernight};
    // Ground to Canada and Mexico is listed last, after the air services.
    static const std::vector<ServiceClass> fedexInternational{
        FedexIntlEconomy, FedexIntlPriority, FedexIntlPriorityExpress, FedexIntlFirst, FedexIntlGround};
    if (carrier == Carrier::Usps) {
        return international ? uspsInternational : uspsDomestic;
    }
    return international ? fedexInternational : fedexDomestic;
}

} // namespace postwick::shipping
