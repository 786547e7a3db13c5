#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace postwick::shipping {

class JsonRecordReader;

// A record that can be read from a JSON object: `static T decode(const JsonRecordReader&)`.
template <class T>
concept JsonRecord = requires(const JsonRecordReader& reader)
{
    {
        T::decode(reader)
        } -> std::same_as<T>;
};

// Reads one JSON object as a named record, strictly: a required key must be present, non-null
// and of its type; an optional key may be missing or null; other keys are ignored. Failures
// throw DecodingError naming the record and the key path in words ("rates › item 3 › amount"),
// never the JSON library's own message.
class JsonRecordReader final {
public:
    // Reads the whole JSON value as T (a record, a list, text…) for the record named `record`.
    template <class T>
    [[nodiscard]] static T read(const nlohmann::json& value, std::string record)
    {
        return readValue<T>(value, Context{std::move(record), {}});
    }
    // As read(), from JSON text; text that is not JSON fails with a DecodingError too.
    template <class T>
    [[nodiscard]] static T parse(std::string_view text, std::string record)
    {
        const nlohmann::json value = parseJson(text, record);
        return read<T>(value, std::move(record));
    }

    template <class T>
    [[nodiscard]] T required(std::string_view key) const
    {
        const nlohmann::json* value = find(key);
        if (value == nullptr) {
            failWith(m_context, std::string(key), "is missing");
        }
        if (value->is_null()) {
            failWith(m_context, std::string(key), "is null, but a value is required");
        }
        return readValue<T>(*value, m_context.within(std::string(key)));
    }

    template <class T>
    [[nodiscard]] std::optional<T> optional(std::string_view key) const
    {
        const nlohmann::json* value = find(key);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        return readValue<T>(*value, m_context.within(std::string(key)));
    }

    // For checks of the record's own (a text that must be a UUID): fails at that key.
    [[noreturn]] void failAt(std::string_view key, std::string_view problem) const;

private:
    struct Context {
        std::string record;
        std::vector<std::string> path;
        [[nodiscard]] Context within(std::string segment) const
        {
            Context inner = *this;
            inner.path.push_back(std::move(segment));
            return inner;
        }
    };

    JsonRecordReader(const nlohmann::json& object, Context context)
        : m_object(object)
        , m_context(std::move(context))
    {
    }

    [[nodiscard]] const nlohmann::json* find(std::string_view key) const;
    [[nodiscard]] static nlohmann::json parseJson(std::string_view text, const std::string& record);
    [[noreturn]] static void failWith(const Context& context, std::string segment, std::string_view problem);
    [[noreturn]] static void wrongType(const Context& context, std::string_view expected, const nlohmann::json& actual);
    [[noreturn]] static void outOfRange(const Context& context);

    template <class T>
    struct IsVector : std::false_type {
    };
    template <class T>
    struct IsVector<std::vector<T>> : std::true_type {
        using Element = T;
    };

    template <class T>
    static T readValue(const nlohmann::json& value, const Context& context)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            if (!value.is_string()) {
                wrongType(context, "text", value);
            }
            return value.get_ref<const std::string&>();
        }
        else if constexpr (std::is_same_v<T, bool>) {
            if (!value.is_boolean()) {
                wrongType(context, "true or false", value);
            }
            return value.get<bool>();
        }
        else if constexpr (std::is_integral_v<T>) {
            if (!value.is_number_integer()) {
                wrongType(context, "a whole number", value);
            }
            if (value.is_number_unsigned()) {
                const auto number = value.get<std::uint64_t>();
                if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                    outOfRange(context);
                }
                return static_cast<T>(number);
            }
            const auto number = value.get<std::int64_t>();
            if (number < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                number > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
                outOfRange(context);
            }
            return static_cast<T>(number);
        }
        else if constexpr (IsVector<T>::value) {
            if (!value.is_array()) {
                wrongType(context, "a list", value);
            }
            T list;
            list.reserve(value.size());
            for (std::size_t i = 0; i < value.size(); ++i) {
                list.push_back(readValue<typename IsVector<T>::Element>(
                    value[i], context.within("item " + std::to_string(i + 1))));
            }
            return list;
        }
        else {
            static_assert(JsonRecord<T>, "JsonRecordReader reads text, booleans, integers, lists and records");
            if (!value.is_object()) {
                wrongType(context, "an object", value);
            }
            return T::decode(JsonRecordReader(value, context));
        }
    }

    const nlohmann::json& m_object;
    Context m_context;
};

} // namespace postwick::shipping
