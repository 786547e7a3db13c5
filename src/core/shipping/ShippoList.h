#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/shipping/JsonRecordReader.h"

namespace postwick::shipping {

// One page of a paged list (of ShippoTransaction or ShippoShipmentListed).
template <JsonRecord Element>
struct ShippoList {
    std::optional<std::string> next; // "next", optional; the absolute address of the next page
    std::vector<Element> results;    // "results"; may be empty

    [[nodiscard]] static std::string recordName() { return "ShippoList of " + std::string(Element::recordName); }

    [[nodiscard]] static ShippoList decode(const JsonRecordReader& reader)
    {
        return ShippoList{
            .next = reader.optional<std::string>("next"),
            .results = reader.required<std::vector<Element>>("results"),
        };
    }
    [[nodiscard]] static ShippoList fromJson(const nlohmann::json& json)
    {
        return JsonRecordReader::read<ShippoList>(json, recordName());
    }
    [[nodiscard]] static ShippoList parse(std::string_view text)
    {
        return JsonRecordReader::parse<ShippoList>(text, recordName());
    }
};

template <JsonRecord Element>
void from_json(const nlohmann::json& json, ShippoList<Element>& record)
{
    record = ShippoList<Element>::fromJson(json);
}

} // namespace postwick::shipping
