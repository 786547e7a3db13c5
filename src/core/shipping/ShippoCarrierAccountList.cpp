/*
 * Reads a list answer whose results key holds carrier accounts, through JsonRecordReader under
 * recordName. Only results is read, so any other key of the answer is not used here.
 */
#include "core/shipping/ShippoCarrierAccountList.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

ShippoCarrierAccountList ShippoCarrierAccountList::decode(const JsonRecordReader& reader)
{
    return ShippoCarrierAccountList{
        .results = reader.required<std::vector<ShippoCarrierAccount>>("results"),
    };
}

ShippoCarrierAccountList ShippoCarrierAccountList::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoCarrierAccountList>(json, std::string(recordName));
}

ShippoCarrierAccountList ShippoCarrierAccountList::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoCarrierAccountList>(text, std::string(recordName));
}

// Lets nlohmann conversions of the list use the same decode, replacing the whole target.
void from_json(const nlohmann::json& json, ShippoCarrierAccountList& record)
{
    record = ShippoCarrierAccountList::fromJson(json);
}

} // namespace postwick::shipping
