#pragma once

#include <string>

namespace postwick::stores {

// A source of address-book entries (the local address book, the desktop's contacts).
class AddressProvider {
public:
    virtual ~AddressProvider() = default;
    // The name shown for the source.
    [[nodiscard]] virtual std::string sourceName() const = 0;
};

} // namespace postwick::stores
