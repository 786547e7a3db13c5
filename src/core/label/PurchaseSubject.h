#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/stores/DeskNotices.h"
#include "core/stores/RequestedLabel.h"

namespace postwick::label {

// How the desk's words name a purchase: its recipient with the invoice it was bought under
// ("Ann Lee (invoice 12345)"), and the time of the purchase as My Mailing Log lists its row
// where those alone could name two purchases (no invoice, or one bought twice).
struct PurchaseSubject final {
    std::string plain;
    std::string timed;

    [[nodiscard]] static PurchaseSubject of(std::string_view recipientName, std::string_view reference,
                                            std::chrono::system_clock::time_point when);
    // An entry of the journal: dated when its request was sent, as its row is.
    [[nodiscard]] static PurchaseSubject of(const stores::RequestedLabel& entry);

    // The word about the purchase, with how it names it: the desk shows the timed form where
    // another line names a purchase alike.
    [[nodiscard]] stores::DeskNotice notice(std::string key, std::string text, bool ok) const;
};

} // namespace postwick::label
