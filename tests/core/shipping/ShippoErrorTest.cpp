/*
 * Checks how ShippoError builds its what() text for each kind. An HTTP error prefixes the status
 * and keeps at most 300 user-perceived characters of the body, dropping control characters other
 * than tabs and line breaks. Api and validation errors use their message as given, and noToken
 * uses a fixed text. A second test shows that an HTTP error caught as postwick::Error can still be
 * cast back and keeps its status and full body.
 */
#include "core/shipping/ShippoError.h"

#include <string>

#include <gtest/gtest.h>

#include "RepeatText.h"

using postwick::shipping::ShippoError;
using postwick::shipping::testdata::repeat;
using namespace std::string_literals;

TEST(ShippoErrorTest, Description_MatchesEachCase)
{
    struct Case {
        ShippoError error;
        ShippoError::Kind kind;
        std::string description;
    };
    // 1000 characters, so the 300 limit cuts it and the expected text is its first 300.
    const std::string body1000 = repeat("0123456789", 100);
    const Case cases[] = {
        {ShippoError::http(500, ""), ShippoError::Kind::Http, "Shippo HTTP 500: "},
        {ShippoError::http(0, "Could not connect"), ShippoError::Kind::Http, "Shippo HTTP 0: Could not connect"},
        {ShippoError::http(502, body1000), ShippoError::Kind::Http, "Shippo HTTP 502: " + body1000.substr(0, 300)},
        // The 300 are user-perceived characters: a decomposed letter is never split.
        {ShippoError::http(400, repeat("e\u0301", 301)), ShippoError::Kind::Http,
         "Shippo HTTP 400: " + repeat("e\u0301", 300)},
        // what() is a C string: a NUL, or another control character, is left out rather than
        // ending or garbling the text; tabs and line breaks stay.
        {ShippoError::http(502, "\0Bad gateway"s), ShippoError::Kind::Http, "Shippo HTTP 502: Bad gateway"},
        {ShippoError::http(503, "\x1b[1mDown\0\x7f\tfor\u0090 now\r\nback\u0085soon"s), ShippoError::Kind::Http,
         "Shippo HTTP 503: [1mDown\tfor now\r\nback\u0085soon"},
        {ShippoError::api("Bad label URL"), ShippoError::Kind::Api, "Bad label URL"},
        {ShippoError::validation("street1: This field is required."), ShippoError::Kind::Validation,
         "street1: This field is required."},
        {ShippoError::noToken(), ShippoError::Kind::NoToken, "No Shippo API token set. Add one in Settings."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(std::string(c.error.what()), c.description);
    }
}

// what() is cut to 300 characters, but text() must still return all 400.
TEST(ShippoErrorTest, Http_KeepsWholeBodyAndStatusForCallers)
{
    const std::string body = repeat("x", 400);
    try {
        // Thrown and caught through the base postwick::Error, so the test also shows ShippoError
        // derives from it.
        throw ShippoError::http(429, body);
    }
    catch (const postwick::Error& error) {
        const auto* shippo = dynamic_cast<const ShippoError*>(&error);
        // ASSERT stops the test before a null pointer is dereferenced.
        ASSERT_NE(shippo, nullptr);
        EXPECT_EQ(shippo->status(), 429);
        EXPECT_EQ(shippo->text(), body);
    }
}
