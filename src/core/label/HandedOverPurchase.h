#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/label/Purchase.h"

namespace postwick::label {

// The texts of a purchase that ended with nobody at its page: Sign Out took the page away, or
// the application was quitting. What the page open afterwards (after Sign Out, or at the next
// sign-in after a quit) is told, and what the error log keeps of the documents nobody was left
// to print.
struct HandedOverPurchase final {
    // What took the page away while the purchase ran.
    enum class Moment { SignOut, Quit };

    // The FedEx documents that were not printed because no dialog may open for the next clerk.
    struct Unprinted {
        bool label = false;
        bool invoice = false;
    };

    // " Its PDF label and commercial invoice were not printed — reprint them from My Mailing Log."
    // and the like; empty when nothing was left unprinted.
    [[nodiscard]] static std::string unprintedNote(Unprinted unprinted);
    // The same for the error log, naming the recipient and the tracking number; after a quit,
    // also whether the label's row is in the log.
    [[nodiscard]] static std::string unprintedEntry(std::string_view recipientName,
                                                    const std::optional<std::string>& trackingNumber,
                                                    Unprinted unprinted, Moment moment = Moment::SignOut,
                                                    bool recorded = true);
    // The purchase ended with its label: whether its row is in the log, whether the label went
    // to the printer without a remark, then the notes its own page would have shown. Green only
    // when printed without any note.
    [[nodiscard]] static Purchase::Outcome notice(std::string_view recipientName, bool recorded, bool sentToPrinter,
                                                  std::string_view notes, Moment moment = Moment::SignOut);
    // Buy & Print refused while a purchase of the same parcel (reference or rate) is in flight.
    [[nodiscard]] static std::string stillBeingBought(std::string_view recipientName);
    // Buy & Print refused for a rate an earlier press used: a rate is bought by one press only.
    static constexpr std::string_view rateUsedText =
        "This rate was used by an earlier press of Buy & Print — get rates again before buying.";
    // Buy & Print refused while the carrier has not said what became of a purchase of the parcel.
    [[nodiscard]] static std::string stillAsking(std::string_view recipientName);
    // The label was bought but could not be fetched or printed: its own page's banner, said of it.
    [[nodiscard]] static Purchase::Outcome
    unprintedNotice(std::string_view recipientName, const Purchase::Outcome& recorded, Moment moment = Moment::SignOut);
};

} // namespace postwick::label
