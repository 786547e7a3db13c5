#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/platform/WorkOutcome.h"
#include "core/stores/PostalContact.h"

namespace postwick::stores {

// A source of address-book entries (the local address book, the desktop's contacts). Every
// callback is called once, later, on the main queue; callers use the concrete types.
class AddressProvider {
public:
    using ContactsOutcome = platform::WorkOutcome<std::vector<PostalContact>>;
    using AccessOutcome = platform::WorkOutcome<bool>;

    virtual ~AddressProvider() = default;
    // The name shown for the source.
    [[nodiscard]] virtual std::string sourceName() const = 0;
    // Whether the entries may be read, asking the user when that is not decided yet; an error
    // when that could not be found out (AddressLoadTimeout when the source did not answer).
    virtual void requestAccess(std::function<void(AccessOutcome granted)> done) = 0;
    // Every entry, sorted by name.
    virtual void allContacts(std::function<void(ContactsOutcome)> done) = 0;
    // A short report of what the source can read, for staff to copy.
    virtual void diagnostics(std::function<void(std::string report)> done) = 0;
};

} // namespace postwick::stores
