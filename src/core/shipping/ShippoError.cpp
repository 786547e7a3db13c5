/*
 * Builds the carrier client's errors through named factories, each fixing the kind, the status and
 * the payload text, and composing the message that what() returns. The private constructor hands
 * the description to Error and keeps the rest. http and the two-argument api then set one more
 * field on the built value before returning it.
 */
#include "core/shipping/ShippoError.h"

#include <utility>

#include "core/shipping/CarrierWords.h"

namespace postwick::shipping {

namespace {

// Only the message is cut to this many characters; text() still holds the whole body.
constexpr std::size_t bodyCharactersShown = 300;

} // namespace

ShippoError::ShippoError(Kind kind, int status, std::string text, const std::string& description)
    : Error(description)
    , m_kind(kind)
    , m_status(status)
    , m_text(std::move(text))
{
}

ShippoError ShippoError::http(int status, std::string body)
{
    std::string description =
        "Shippo HTTP " + std::to_string(status) + ": " + CarrierWords::shown(body, bodyCharactersShown);
    ShippoError error(Kind::Http, status, std::move(body), description);
    // Only http sets this; rateLimited also builds an Http error carrying a body but leaves it
    // false, because its message is the client's own words.
    error.m_saysBody = true;
    return error;
}

ShippoError ShippoError::api(std::string message)
{
    // The copy is taken first because message is moved into the text parameter in the same call,
    // and passing message itself as the description could leave that reference reading a
    // moved-from string.
    const std::string description = message;
    return ShippoError(Kind::Api, 0, std::move(message), description);
}

ShippoError ShippoError::api(std::string message, std::string objectId)
{
    ShippoError error = api(std::move(message));
    error.m_objectId = std::move(objectId);
    return error;
}

ShippoError ShippoError::validation(std::string message, int status)
{
    const std::string description = message;
    return ShippoError(Kind::Validation, status, std::move(message), description);
}

ShippoError ShippoError::rateLimited(std::chrono::seconds retryAfter, std::string body)
{
    const std::string description =
        "Shippo is limiting requests \u2014 try again in " + std::to_string(retryAfter.count()) + " s.";
    // The status is fixed at 429, so callers that test for 429 on Http errors also see rate
    // limits.
    return ShippoError(Kind::Http, 429, std::move(body), description);
}

ShippoError ShippoError::noToken()
{
    return ShippoError(Kind::NoToken, 0, {}, "No Shippo API token set. Add one in Settings.");
}

} // namespace postwick::shipping
