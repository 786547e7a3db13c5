#pragma once

#include "core/platform/SecretStore.h"

namespace postwick::platform {

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through libsecret:
// generic-password items with the attributes service = "com.northvale.postwick" and
// account. Reads give nothing on any failure; write and remove throw SystemError
// when the Secret Service cannot do what was asked, so a lost secret is never
// reported as saved. Nothing is ever kept anywhere else.
class LibsecretSecretStore final : public SecretStore {
public:
    [[nodiscard]] std::optional<std::string> read(const std::string& account) const override;
    void write(const std::string& account, const std::string& secret) override;
    void remove(const std::string& account) override;
};

} // namespace postwick::platform
