#pragma once

#include <map>
#include <mutex>

#include "core/platform/SecretStore.h"

namespace postwick::platform {

// Secrets held in memory only (tests, and a session without a keyring is never given this).
class MemorySecretStore final : public SecretStore {
public:
    [[nodiscard]] std::optional<std::string> read(const std::string& account) const override;
    void write(const std::string& account, const std::string& secret) override;
    void remove(const std::string& account) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_items;
};

} // namespace postwick::platform
