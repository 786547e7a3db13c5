#include "core/shipping/ShippoError.h"

#include <string_view>
#include <utility>

#include "core/text/Characters.h"

namespace postwick::shipping {

namespace {

constexpr std::size_t bodyCharactersShown = 300;

// what() is a C string, so a NUL would end the description where it stands, and the other
// control characters show as nothing readable: both are left out. Tabs and line breaks stay.
std::string showable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t' && (byte < 0x0A || byte > 0x0D)) || byte == 0x7F) {
            continue;
        }
        // U+0080 to U+009F are two bytes; U+0085 is a line break and stays.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F && next != 0x85) {
                ++i;
                continue;
            }
        }
        shown += text[i];
    }
    return shown;
}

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
        "Shippo HTTP " + std::to_string(status) + ": " + showable(text::characterPrefix(body, bodyCharactersShown));
    ShippoError error(Kind::Http, status, std::move(body), description);
    error.m_saysBody = true;
    return error;
}

ShippoError ShippoError::api(std::string message)
{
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
    return ShippoError(Kind::Http, 429, std::move(body), description);
}

ShippoError ShippoError::noToken()
{
    return ShippoError(Kind::NoToken, 0, {}, "No Shippo API token set. Add one in Settings.");
}

} // namespace postwick::shipping
