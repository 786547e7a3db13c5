/*
 * Checks PurchaseWords::failure, which turns an exception from buying a label into the sentence a
 * clerk reads. Each case makes an exception_ptr from ShippoError's http, validation or rateLimited
 * factories, or from a PurchaseIncomplete wrapping one. The loop rethrows it and passes the caught
 * std::exception to failure. The expectations pin when a carrier body counts as holding words and
 * how much of it is shown.
 */
#include "core/label/PurchaseWords.h"

#include <chrono>
#include <exception>
#include <string>

#include <gtest/gtest.h>

#include "core/shipping/PurchaseIncomplete.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoError.h"

using namespace postwick;
using namespace std::string_literals;

namespace {

// A carrier answer reads as one without words whatever bytes stand where the words would be;
// words the body or the client do have are what the clerk reads.
TEST(PurchaseWordsTest, Failure_CarrierAnswerInWords)
{
    using shipping::ShippoError;
    // Expected whenever the body holds no letter or digit: only blanks, punctuation, symbols,
    // control bytes or ill-formed UTF-8.
    const std::string withoutWhy = "the carrier answered HTTP 502 without saying why";
    struct Case {
        std::string what;
        std::exception_ptr error;
        std::string words;
    };
    // Literals with an embedded NUL use the s suffix so the std::string keeps every byte; from a
    // plain char pointer, "\0Bad gateway" would arrive empty. Leading NULs, blanks, line breaks
    // and full stops are skipped before the words, even 300 of them. Trailing blanks are dropped,
    // and markup is kept as text. A number alone counts as words.
    const Case cases[] = {
        {"no body", std::make_exception_ptr(ShippoError::http(502, "")), withoutWhy},
        {"blanks and line breaks", std::make_exception_ptr(ShippoError::http(502, " \t\r\n\u00a0")), withoutWhy},
        {"a full stop", std::make_exception_ptr(ShippoError::http(502, ".")), withoutWhy},
        {"punctuation and symbols", std::make_exception_ptr(ShippoError::http(502, "<>{}[]\"\u2014\u2026 \U0001F600")),
         withoutWhy},
        {"NUL and control bytes", std::make_exception_ptr(ShippoError::http(502, "\0\x01\x1b\x7f\u0090"s)), withoutWhy},
        {"ill-formed UTF-8", std::make_exception_ptr(ShippoError::http(502, "\xff\xfe\xc3")), withoutWhy},
        {"words after a NUL", std::make_exception_ptr(ShippoError::http(502, "\0Bad gateway"s)),
         "Shippo HTTP 502: Bad gateway"},
        {"a number alone", std::make_exception_ptr(ShippoError::http(502, "502")), "Shippo HTTP 502: 502"},
        {"words after 300 blanks",
         std::make_exception_ptr(ShippoError::http(502, std::string(300, ' ') + "Bad gateway")),
         "Shippo HTTP 502: Bad gateway"},
        {"words after 300 NULs",
         std::make_exception_ptr(ShippoError::http(502, std::string(300, '\0') + "Bad gateway")),
         "Shippo HTTP 502: Bad gateway"},
        {"words after 300 line breaks and full stops",
         std::make_exception_ptr(
             ShippoError::http(502, std::string(150, '\n') + std::string(150, '.') + "Bad gateway")),
         "Shippo HTTP 502: Bad gateway"},
        {"words in a little markup, then blanks",
         std::make_exception_ptr(ShippoError::http(502, "<html><title>Bad gateway</title>" + std::string(300, ' '))),
         "Shippo HTTP 502: <html><title>Bad gateway</title>"},
        // The client's words of a refusal: its field errors as the carrier's body had them.
        {"a refusal whose text holds a NUL and control characters",
         std::make_exception_ptr(ShippoError::validation(
             shipping::ShippoClient::prettyFieldErrors(R"({"detail":"\u0000\u001b Invalid\u0090 token\u007f"})")
                 .value_or(""),
             401)),
         "detail: Invalid token"},
        {"a refusal whose field is named by a NUL",
         std::make_exception_ptr(ShippoError::validation(
             shipping::ShippoClient::prettyFieldErrors(R"({"\u0000":"Invalid token"})").value_or(""), 401)),
         "Invalid token"},
        {"no answer at all", std::make_exception_ptr(ShippoError::http(0, "")), "the carrier did not answer"},
        {"a rate limit without a body", std::make_exception_ptr(ShippoError::rateLimited(std::chrono::seconds(3), "")),
         "Shippo is limiting requests \u2014 try again in 3 s."},
        {"wrapped in a purchase that may be bought",
         std::make_exception_ptr(
             shipping::PurchaseIncomplete("tx_1", "QUEUED", std::make_exception_ptr(ShippoError::http(502, "\0"s)))),
         withoutWhy},
    };
    for (const Case& c : cases) {
        try {
            // Rethrowing gives a std::exception reference to pass on; an exception not derived
            // from std::exception would escape the catch and fail the test.
            std::rethrow_exception(c.error);
        }
        catch (const std::exception& error) {
            // In the refusal cases, NULs and control characters are stripped from the field
            // errors, and a field named only by a NUL shows just its message. A PurchaseIncomplete
            // shows the words of the error it wraps, and status 0 reads as no answer.
            EXPECT_EQ(label::PurchaseWords::failure(error), c.words) << c.what;
        }
    }
}

} // namespace
