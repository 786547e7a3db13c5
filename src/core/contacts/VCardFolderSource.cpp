/*
 * Lists the vCard files under the contacts folder and passes the contacts parsed from them to a
 * callback. The folder is read from the settings on each call, so a changed setting applies to the
 * next listing. cardFiles is the first step of both containerCount, which counts the folders
 * holding those files, and enumerateContacts, which parses each file and can merge cards that
 * share a UID.
 */
#include "core/contacts/VCardFolderSource.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <unordered_map>

#include <unistd.h>

#include "core/Error.h"
#include "core/contacts/VCardParser.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Settings.h"
#include "core/text/Case.h"

namespace postwick::contacts {

namespace fs = std::filesystem;

namespace {

bool isCardFileName(const fs::path& path)
{
    // The extension is compared in ASCII lower case, so "A.VCF" counts. A file named just ".vcf"
    // has an empty extension under std::filesystem rules and does not count.
    return text::asciiLower(path.extension().string()) == ".vcf";
}

bool readable(const fs::path& folder)
{
    // Read permission lets the folder be listed and execute permission lets its entries be opened,
    // so both are needed. access() checks them for the real user.
    return ::access(folder.c_str(), R_OK | X_OK) == 0;
}

SystemError folderError(const fs::path& folder, const std::error_code& error)
{
    return SystemError("The contacts folder " + folder.string() + " can't be read: " + error.message() + ".");
}

std::vector<SourceContact> readCards(const fs::path& file)
{
    const auto bytes = platform::AppPaths::readFile(file);
    if (!bytes) {
        throw SystemError("The contacts file " + file.string() + " is gone.");
    }
    return VCardParser::parse(*bytes, file.string());
}

// A later card with the same UID adds what it has to the first one.
void mergeInto(SourceContact& first, const SourceContact& later)
{
    // The two name parts move together, so a merged contact never pairs one card's given name with
    // another card's family name. Addresses, numbers and emails are appended, and duplicates are
    // not removed.
    if (first.givenName.empty() && first.familyName.empty()) {
        first.givenName = later.givenName;
        first.familyName = later.familyName;
    }
    if (first.organizationName.empty()) {
        first.organizationName = later.organizationName;
    }
    first.postalAddresses.insert(first.postalAddresses.end(), later.postalAddresses.begin(),
                                 later.postalAddresses.end());
    first.phoneNumbers.insert(first.phoneNumbers.end(), later.phoneNumbers.begin(), later.phoneNumbers.end());
    first.emailAddresses.insert(first.emailAddresses.end(), later.emailAddresses.begin(), later.emailAddresses.end());
}

} // namespace

VCardFolderSource::VCardFolderSource(const platform::Settings& settings, fs::path defaultFolder)
    : VCardFolderSource(settings, std::move(defaultFolder), readable)
{
}

VCardFolderSource::VCardFolderSource(const platform::Settings& settings, fs::path defaultFolder, AccessCheck canRead)
    : m_settings(settings)
    , m_defaultFolder(std::move(defaultFolder))
    , m_canRead(std::move(canRead))
{
}

fs::path VCardFolderSource::folder() const
{
    const auto set = m_settings.stringValue(folderKey);
    return set && !set->empty() ? fs::path(*set) : m_defaultFolder;
}

std::vector<fs::path> VCardFolderSource::cardFiles() const
{
    const fs::path root = folder();
    std::error_code error;
    // A missing folder is an error here, while authorizationStatus calls it authorised. Access is
    // therefore granted, and the read then reports the missing folder.
    if (!fs::exists(root, error)) {
        throw SystemError("No contacts folder at " + root.string() + ".");
    }
    std::vector<fs::path> files;
    fs::directory_iterator entries(root, error);
    if (error) {
        throw folderError(root, error);
    }
    for (const auto& entry : entries) {
        if (isCardFileName(entry.path())) {
            // A folder named like a card file is read too, and fails the read: it is not skipped
            // silently as if it held nothing.
            files.push_back(entry.path());
            continue;
        }
        std::error_code typeError;
        if (!entry.is_directory(typeError)) {
            continue;
        }
        // Only one level of sub-folders is searched, so card files deeper down are not listed.
        fs::directory_iterator inner(entry.path(), error);
        if (error) {
            throw folderError(entry.path(), error);
        }
        for (const auto& innerEntry : inner) {
            if (isCardFileName(innerEntry.path())) {
                files.push_back(innerEntry.path());
            }
        }
    }
    // Directory order is unspecified, so sorting the full paths fixes the reading order. Root
    // files and a sub-folder's files interleave by path comparison.
    std::sort(files.begin(), files.end());
    return files;
}

int VCardFolderSource::authorizationStatus() const
{
    const fs::path root = folder();
    std::error_code error;
    if (!fs::exists(root, error)) {
        return Authorized;
    }
    return m_canRead(root) ? Authorized : Denied;
}

void VCardFolderSource::requestAccess(std::function<void(bool granted)> answer)
{
    // Nobody is asked: the folder's permissions decide.
    answer(authorizationStatus() == Authorized);
}

std::size_t VCardFolderSource::containerCount()
{
    // The set keeps each parent once: ten cards in one sub-folder add one, and folders without
    // card files add nothing.
    std::set<fs::path> containers;
    for (const auto& file : cardFiles()) {
        containers.insert(file.parent_path());
    }
    return containers.size();
}

void VCardFolderSource::enumerateContacts(bool unify, const std::function<bool(const SourceContact&)>& each)
{
    const auto files = cardFiles();
    if (!unify) {
        for (const auto& file : files) {
            for (const auto& contact : readCards(file)) {
                if (!each(contact)) {
                    return;
                }
            }
        }
        return;
    }
    // merged keeps the first card of each UID at its first position, and byUid maps each UID to
    // that index. Example: cards A (UID x), B and C (UID x) give A with C's details added, then B.
    // Cards with an empty UID are never merged.
    std::vector<SourceContact> merged;
    std::unordered_map<std::string, std::size_t> byUid;
    for (const auto& file : files) {
        for (auto& contact : readCards(file)) {
            if (!contact.uid.empty()) {
                const auto [found, added] = byUid.emplace(contact.uid, merged.size());
                if (!added) {
                    mergeInto(merged[found->second], contact);
                    continue;
                }
            }
            merged.push_back(std::move(contact));
        }
    }
    for (const auto& contact : merged) {
        if (!each(contact)) {
            return;
        }
    }
}

} // namespace postwick::contacts
