#include "core/platform/LibsecretSecretStore.h"

#include <libsecret/secret.h>

#include "core/Error.h"

namespace postwick::platform {

namespace {

constexpr const char* service = "com.northvale.postwick";

// Items are matched by service and account alone, so that an item stored by another
// tool with the same two attributes is the same item.
const SecretSchema schema = {
    "com.northvale.postwick.GenericPassword",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

// The GError's text describes the keyring's failure; it never holds the secret.
[[noreturn]] void fail(const std::string& what, GError* error)
{
    std::string text = what;
    if (error != nullptr) {
        text += ": ";
        text += error->message;
        g_error_free(error);
    }
    throw SystemError(text);
}

} // namespace

std::optional<std::string> LibsecretSecretStore::read(const std::string& account) const
{
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(&schema, nullptr, &error, "service", service, "account", account.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (secret == nullptr) {
        return std::nullopt;
    }
    std::string value(secret);
    secret_password_free(secret);
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

void LibsecretSecretStore::write(const std::string& account, const std::string& secret)
{
    if (secret.empty()) {
        remove(account);
        return;
    }
    if (secret.find('\0') != std::string::npos) {
        throw SystemError("The keyring cannot hold the item \"" + account + "\": it contains a NUL character.");
    }
    // Storing with the same attributes replaces the item in place: a failed store
    // leaves the old secret as it was.
    GError* error = nullptr;
    const std::string label = "Postwick: " + account;
    if (secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                                   "service", service, "account", account.c_str(), nullptr) == FALSE) {
        fail("The keyring could not store the item \"" + account + "\"", error);
    }
}

void LibsecretSecretStore::remove(const std::string& account)
{
    GError* error = nullptr;
    // FALSE without an error only means there was nothing to remove.
    if (secret_password_clear_sync(&schema, nullptr, &error, "service", service, "account", account.c_str(), nullptr) ==
            FALSE &&
        error != nullptr) {
        fail("The keyring could not remove the item \"" + account + "\"", error);
    }
}

} // namespace postwick::platform
