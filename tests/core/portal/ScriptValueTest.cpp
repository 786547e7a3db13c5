/*
 * Checks that ScriptValue's asText and asBool read a value only by its own type: text yields its
 * string and false, even when it reads "true", while a boolean yields its flag and empty text.
 * Numbers, lists or objects, and a default-constructed value yield empty text and false.
 */
#include "core/portal/ScriptValue.h"

#include <gtest/gtest.h>

namespace postwick::portal {
namespace {

TEST(ScriptValue, Conversions_ByTheValuesOwnType)
{
    struct Case {
        const char* name;
        ScriptValue value;
        std::string text;
        bool boolean;
    };
    const Case cases[] = {
        {"text", ScriptValue::text("submitted"), "submitted", false},
        {"text true", ScriptValue::text("true"), "true", false},
        {"empty text", ScriptValue::text(""), "", false},
        {"true", ScriptValue::boolean(true), "", true},
        {"false", ScriptValue::boolean(false), "", false},
        {"number 1", ScriptValue::number(1), "", false},
        {"number 0", ScriptValue::number(0), "", false},
        {"list or object", ScriptValue::other(), "", false},
        {"nothing", ScriptValue(), "", false},
    };
    // Each check streams the case's name so that a failing row names itself.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.asText(), c.text) << c.name;
        EXPECT_EQ(c.value.asBool(), c.boolean) << c.name;
    }
}

} // namespace
} // namespace postwick::portal
