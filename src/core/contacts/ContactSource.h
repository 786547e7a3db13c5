#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/contacts/LegacyRecord.h"
#include "core/contacts/SourceContact.h"

namespace postwick::contacts {

// The desktop's contacts, in two layers: an older address book (none on Linux) and the
// contact cards. Everything but requestAccess() may block for a long time (a folder on a hung
// mount) and runs on background threads.
class ContactSource {
public:
    // 0 not determined, 1 restricted, 2 denied, 3 authorised, 4 limited.
    enum Authorization : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };

    virtual ~ContactSource() = default;

    [[nodiscard]] virtual int authorizationStatus() const = 0;
    // Asks the user once; the answer (false on any failure) may arrive on any thread.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;

    // The older layer: whether its book opens, and its records (nothing when it does not).
    [[nodiscard]] virtual bool legacyBookOpens() = 0;
    [[nodiscard]] virtual std::optional<std::vector<LegacyRecord>> legacyRecords() = 0;

    // The card layer. Throws Error with a text fit to show.
    [[nodiscard]] virtual std::size_t containerCount() = 0;
    // Calls `each` for every card in order until it returns false. With `unify`, linked cards
    // (one UID) come as one contact.
    virtual void enumerateContacts(bool unify, const std::function<bool(const SourceContact&)>& each) = 0;
};

} // namespace postwick::contacts
