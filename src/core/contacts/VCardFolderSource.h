#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/contacts/ContactSource.h"

namespace postwick::platform {
class Settings;
}

namespace postwick::contacts {

// The desktop's contacts as vCard files in one folder (the vdir layout that KDE and
// vdirsyncer keep): every *.vcf, in any letter case, in the folder and its direct
// sub-folders, read in sorted path order; other files are ignored. The folder is the setting
// "contacts.folder", else $XDG_DATA_HOME/contacts. There is no older address book here.
class VCardFolderSource final : public ContactSource {
public:
    static constexpr const char* folderKey = "contacts.folder";
    // Whether the folder may be read (injected in tests: root reads everything).
    using AccessCheck = std::function<bool(const std::filesystem::path& folder)>;

    VCardFolderSource(const platform::Settings& settings, std::filesystem::path defaultFolder);
    VCardFolderSource(const platform::Settings& settings, std::filesystem::path defaultFolder, AccessCheck canRead);

    // The folder as set now.
    [[nodiscard]] std::filesystem::path folder() const;
    // The card files in reading order. Throws SystemError ("No contacts folder at <path>.").
    [[nodiscard]] std::vector<std::filesystem::path> cardFiles() const;

    // Authorised when the folder is readable or missing, denied when it is not readable.
    [[nodiscard]] int authorizationStatus() const override;
    void requestAccess(std::function<void(bool granted)> answer) override;
    [[nodiscard]] bool legacyBookOpens() override { return false; }
    [[nodiscard]] std::optional<std::vector<LegacyRecord>> legacyRecords() override { return std::nullopt; }
    // Sub-folders that hold card files, and the folder itself when it holds any.
    [[nodiscard]] std::size_t containerCount() override;
    void enumerateContacts(bool unify, const std::function<bool(const SourceContact&)>& each) override;

private:
    const platform::Settings& m_settings;
    std::filesystem::path m_defaultFolder;
    AccessCheck m_canRead;
};

} // namespace postwick::contacts
