#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "core/label/Purchase.h"
#include "core/label/PurchaseEnd.h"

namespace postwick::label {

// What the clerk is told of a purchase that ended without a label to print: one text, naming
// the parcel, for the page's banner, the error log and the notice kept for the next sign-in or
// start. Never green: nothing was printed.
struct PurchaseWords final {
    // `name`: the recipient as the clerk knows the parcel. `detail`: the carrier's words of a
    // refusal, or notWritten()'s of why the request's entry could not be written.
    [[nodiscard]] static Purchase::Outcome told(PurchaseEnd end, std::string_view name, std::string_view detail = {});
    // A failure in words: a carrier answer whose body has no words (none, blanks, punctuation,
    // bytes that cannot be shown) says which answer it was, also when it stopped a purchase that
    // may be bought; an answer the client put in words of its own keeps them.
    [[nodiscard]] static std::string failure(const std::exception& error);
    // Why the purchase's entry could not be written, without the system's file names: a full
    // disk when the system says so, else the likeliest cause, asked.
    [[nodiscard]] static std::string notWritten(const std::exception& error);
    // The error log's line of the system's own words when the entry could not be written.
    [[nodiscard]] static std::string entryNotWritten(std::string_view name, std::string_view detail);
    // A bought label that was not printed: `recorded` (Purchase::recordedBanner) said of its parcel.
    [[nodiscard]] static Purchase::Outcome unprinted(std::string_view name, const Purchase::Outcome& recorded);
    // The answer to a purchase was lost: what the error log keeps before the carrier is asked.
    [[nodiscard]] static std::string answerLost(std::string_view name, const std::exception& error);
};

} // namespace postwick::label
