#pragma once

#include <optional>
#include <string>

namespace postwick::platform {
class SecretStore;
}

namespace postwick::shipping {

// Text items in the user's secret store, one per account. Reads give nothing on any
// failure; storing the empty text removes the item.
class Keychain final {
public:
    explicit Keychain(platform::SecretStore& store);

    [[nodiscard]] std::optional<std::string> get(const std::string& account) const;
    // Replaces the value in place, so a failed store cannot lose the old secret.
    void set(const std::string& value, const std::string& key);

private:
    platform::SecretStore& m_store;
};

} // namespace postwick::shipping
