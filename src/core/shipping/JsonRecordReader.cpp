/*
 * Builds the reader's error messages: each failure path takes the record name and key path from a
 * Context and throws a DecodingError phrased in words. parseJson parses without exceptions, so
 * invalid JSON is reported the same way.
 */
#include "core/shipping/JsonRecordReader.h"

#include "core/Error.h"

namespace postwick::shipping {

namespace {

// Names the JSON type in the words the messages use; any other kind reads "something else".
std::string describe(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::string:
        return "text";
    case nlohmann::json::value_t::boolean:
        return "true or false";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "a whole number";
    case nlohmann::json::value_t::number_float:
        return "a number";
    case nlohmann::json::value_t::array:
        return "a list";
    case nlohmann::json::value_t::object:
        return "an object";
    default:
        return "something else";
    }
}

std::string joinPath(const std::vector<std::string>& path)
{
    std::string joined;
    for (const auto& segment : path) {
        if (!joined.empty()) {
            joined += " › ";
        }
        joined += segment;
    }
    return joined;
}

// Example: record "rate", path rates, item 3, amount and problem "is missing" give: Cannot read
// rate: "rates › item 3 › amount" is missing. An empty path reads "the data" instead.
[[noreturn]] void throwDecoding(const std::string& record, const std::vector<std::string>& path,
                                std::string_view problem)
{
    std::string text = "Cannot read " + record + ": ";
    if (path.empty()) {
        text += "the data ";
    }
    else {
        text += "\"" + joinPath(path) + "\" ";
    }
    text += problem;
    text += ".";
    throw DecodingError(text);
}

} // namespace

const nlohmann::json* JsonRecordReader::find(std::string_view key) const
{
    const auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
}

nlohmann::json JsonRecordReader::parseJson(std::string_view text, const std::string& record)
{
    // With exceptions off, malformed text yields a discarded value rather than a throw.
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        throwDecoding(record, {}, "is not valid JSON");
    }
    return value;
}

void JsonRecordReader::failAt(std::string_view key, std::string_view problem) const
{
    // Extends the current path by the key, so the message points at the field the record rejected.
    failWith(m_context, std::string(key), problem);
}

void JsonRecordReader::failWith(const Context& context, std::string segment, std::string_view problem)
{
    throwDecoding(context.record, context.within(std::move(segment)).path, problem);
}

void JsonRecordReader::wrongType(const Context& context, std::string_view expected, const nlohmann::json& actual)
{
    // The context already ends at the offending key, so no segment is added here.
    throwDecoding(context.record, context.path, "should be " + std::string(expected) + ", not " + describe(actual));
}

void JsonRecordReader::outOfRange(const Context& context)
{
    throwDecoding(context.record, context.path, "is a whole number out of range");
}

} // namespace postwick::shipping
