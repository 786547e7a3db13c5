#pragma once

#include <optional>
#include <string>

namespace postwick::platform {

// Generic-password items under one service, keyed by account. Safe from any thread.
// Reads give nothing on any failure; there is never a plain-text fallback.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    [[nodiscard]] virtual std::optional<std::string> read(const std::string& account) const = 0;
    // Replaces the item in place; storing the empty text removes it.
    virtual void write(const std::string& account, const std::string& secret) = 0;
    virtual void remove(const std::string& account) = 0;
};

} // namespace postwick::platform
