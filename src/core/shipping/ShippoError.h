#pragma once

#include <chrono>
#include <string>

#include "core/Error.h"

namespace postwick::shipping {

// The carrier client's own failures; what() is the text the screens and the error log show.
class ShippoError final : public Error {
public:
    enum class Kind {
        Http,       // a failed answer, or no HTTP answer at all (status 0); text is the body
        Api,        // a failure described in words
        Validation, // the API rejected the request's content; never pops up in the error log
        NoToken,    // no active API key
    };

    [[nodiscard]] static ShippoError http(int status, std::string body);
    [[nodiscard]] static ShippoError api(std::string message);
    // An Api failure about one object of the API (a SCAN form still being made), carrying its id.
    [[nodiscard]] static ShippoError api(std::string message, std::string objectId);
    // The API refused the request's content; `status` is the 4xx answer's, 0 when none came.
    [[nodiscard]] static ShippoError validation(std::string message, int status = 0);
    [[nodiscard]] static ShippoError noToken();
    // A 429 answer that waiting did not get past: Http with status 429 and the body.
    [[nodiscard]] static ShippoError rateLimited(std::chrono::seconds retryAfter, std::string body);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // The HTTP status of an Http error or of a refused request, 0 otherwise.
    [[nodiscard]] int status() const noexcept { return m_status; }
    // The payload: the body of an Http error, the message of Api and Validation, empty for NoToken.
    [[nodiscard]] const std::string& text() const noexcept { return m_text; }
    // The id of the object an Api failure concerns; empty when it names none.
    [[nodiscard]] const std::string& objectId() const noexcept { return m_objectId; }
    // Whether what() shows the body (http); a rate limit says the client's own words instead.
    [[nodiscard]] bool saysBody() const noexcept { return m_saysBody; }

private:
    ShippoError(Kind kind, int status, std::string text, const std::string& description);

    Kind m_kind;
    int m_status;
    std::string m_text;
    std::string m_objectId;
    bool m_saysBody = false;
};

} // namespace postwick::shipping
