/*
 * Implements BoxProfile's creation, display, JSON reading and writing, equality and hash. fields
 * lists pointers to all five strings in one fixed order. operator== and std::hash both pass that
 * list to the canonical helpers, so boxes that compare equal also hash alike.
 */
#include "core/shipping/BoxProfile.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/shipping/TextFields.h"
#include "core/text/Unicode.h"
#include "core/text/Uuid.h"

namespace postwick::shipping {

namespace {

TextFields<5> fields(const BoxProfile& box)
{
    return {&box.id, &box.name, &box.length, &box.width, &box.height};
}

} // namespace

BoxProfile BoxProfile::newBox()
{
    // The dimensions start empty, so dimsDisplay shows "no dims" until one is typed.
    return BoxProfile{.id = text::newUuid(), .name = "New Box", .length = {}, .width = {}, .height = {}};
}

std::string BoxProfile::dimsDisplay() const
{
    if (length.empty() && width.empty() && height.empty()) {
        return "no dims";
    }
    // Once any dimension is set, all three print, even empty ones: length "12" alone gives 12××".
    return length + "\u00D7" + width + "\u00D7" + height + "\"";
}

BoxProfile BoxProfile::decode(const JsonRecordReader& reader)
{
    // The stored id is parseUuid's result, not the text as read.
    const auto id = text::parseUuid(reader.required<std::string>("id"));
    if (!id) {
        reader.failAt("id", "is not a UUID");
    }
    return BoxProfile{
        .id = *id,
        .name = reader.required<std::string>("name"),
        .length = reader.required<std::string>("length"),
        .width = reader.required<std::string>("width"),
        .height = reader.required<std::string>("height"),
    };
}

bool operator==(const BoxProfile& a, const BoxProfile& b)
{
    return canonicalEquals(fields(a), fields(b));
}

void to_json(nlohmann::json& json, const BoxProfile& box)
{
    // Writes the same five keys that decode requires, so a written box reads back.
    json = nlohmann::json{
        {"id", box.id}, {"name", box.name}, {"length", box.length}, {"width", box.width}, {"height", box.height},
    };
}

} // namespace postwick::shipping

std::size_t std::hash<postwick::shipping::BoxProfile>::operator()(const postwick::shipping::BoxProfile& box) const
{
    return postwick::shipping::canonicalHash(postwick::shipping::fields(box));
}
