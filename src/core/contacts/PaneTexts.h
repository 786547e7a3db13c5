/*
 * Collects every fixed text and text builder that the address-book pane shows or logs, as static
 * members of a class that cannot be constructed. The constants are used as they stand, and the
 * builders fill in counts, names and error texts.
 */
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/stores/ImportFailure.h"

namespace postwick::contacts {

// The address-book pane's status line and error-log contexts.
class PaneTexts final {
public:
    // Deleted so that the class serves only as a holder for its static members.
    PaneTexts() = delete;

    // One context per origin that the pane records errors under: the book itself and the three
    // imports.
    static constexpr const char* bookContext = "Address Book";
    static constexpr const char* endiciaContext = "Import Endicia Addresses";
    static constexpr const char* vcardContext = "Import vCard";
    static constexpr const char* contactsContext = "Import Apple Contacts";

    // Fixed status texts, used without any filling in.
    static constexpr const char* importing = "Importing…";
    static constexpr const char* parsingVCard = "Parsing vCard…";
    static constexpr const char* askingAccess = "Asking macOS for Contacts access…";
    static constexpr const char* accessDenied =
        "Contacts access denied — grant it in System Settings → Privacy → Contacts.";
    static constexpr const char* readingContacts = "Reading Apple Contacts…";
    static constexpr const char* contactsTimedOut =
        "Apple Contacts didn't respond on this Mac — use the Endicia or vCard import instead.";
    static constexpr const char* deleted = "Address deleted.";

    // Each builder returns fresh text, with names and error texts put in as given, without
    // quoting.
    [[nodiscard]] static std::string addresses(std::size_t count);
    [[nodiscard]] static std::string filledLabel(const std::string& name);
    [[nodiscard]] static std::string saved(const std::string& name);
    [[nodiscard]] static std::string couldntSave(const std::string& name, const std::string& error);
    [[nodiscard]] static std::string couldntDelete(const std::string& error);
    [[nodiscard]] static std::string couldntRead(const std::string& error);
    [[nodiscard]] static std::string readingProgress(std::size_t scanned);
    // The end of an import; the store's refusals are named when there were any.
    [[nodiscard]] static std::string imported(std::size_t imported, std::size_t skipped, std::size_t notSaved,
                                              std::size_t total);
    // The error-log detail for the addresses an import could not store.
    [[nodiscard]] static std::string notSaved(const std::vector<stores::ImportFailure>& failures);
};

} // namespace postwick::contacts
