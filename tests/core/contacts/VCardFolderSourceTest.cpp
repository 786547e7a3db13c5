/*
 * Checks VCardFolderSource, which reads .vcf files from the folder named by the folderKey setting,
 * or from a default folder when the setting is absent. The fixture points the setting at
 * dir/contacts, and read collects every card passed to enumerateContacts, unified or not. The
 * tests fix which files count as cards and their order, that unifying merges cards with one UID,
 * and how a missing, unreadable or malformed folder is reported through authorizationStatus,
 * containerCount and thrown errors.
 */
#include "core/contacts/VCardFolderSource.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/MemorySettings.h"
#include "support/TemporaryDirectory.h"

namespace postwick::contacts {
namespace {

namespace fs = std::filesystem;

std::string card(const std::string& uid, const std::string& family, const std::string& street)
{
    // Builds a CRLF vCard 3.0 with one UID, family name and street, with the city, state and ZIP
    // the same on every card.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + family + ";Ann;;;\r\nADR:;;" + street +
           ";Town;NY;10001;\r\nEND:VCARD\r\n";
}

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    // Binary mode keeps the CRLF line ends exactly as written.
    std::ofstream(file, std::ios::binary) << text;
}

class VCardFolderSourceTest : public ::testing::Test {
protected:
    VCardFolderSourceTest() { settings.setValue(VCardFolderSource::folderKey, (dir / "contacts").string()); }

    [[nodiscard]] std::vector<SourceContact> read(bool unify)
    {
        std::vector<SourceContact> cards;
        source.enumerateContacts(unify, [&](const SourceContact& contact) {
            cards.push_back(contact);
            // Returns true after each card.
            return true;
        });
        return cards;
    }

    test::TemporaryDirectory dir;
    platform::MemorySettings settings;
    VCardFolderSource source{settings, dir / "default"};
};

TEST_F(VCardFolderSourceTest, VdirCollections_CardFilesInPathOrder_MetadataIgnored)
{
    const fs::path root = dir / "contacts";
    write(root / "work" / "b.vcf", card("b", "Brown", "2 B St"));
    write(root / "work" / "A.VCF", card("a", "Adams", "1 A St"));
    write(root / "work" / "displayname", "Work");
    write(root / "work" / "color", "#ff0000");
    write(root / "family" / ".Radicale.props", "{}");
    write(root / "family" / "c.vcf", card("c", "Clark", "3 C St"));
    write(root / "family" / "deep" / "d.vcf", card("d", "Davis", "4 D St")); // too deep: not read
    write(root / "loose.vcf", card("e", "Evans", "5 E St"));
    write(root / "notes.txt", "not a card");

    std::vector<std::string> families;
    for (const auto& contact : read(false)) {
        families.push_back(contact.familyName);
    }
    // Expected order by path: family/c.vcf, loose.vcf, then work/A.VCF before work/b.vcf, since
    // upper case sorts first; .VCF counts in any case, and deep/d.vcf and non-card files are
    // skipped.
    EXPECT_EQ(families, (std::vector<std::string>{"Clark", "Evans", "Adams", "Brown"}));
    EXPECT_EQ(source.containerCount(), 3U);
    EXPECT_EQ(source.authorizationStatus(), ContactSource::Authorized);
}

TEST_F(VCardFolderSourceTest, Unified_CardsWithOneUidMerged)
{
    const fs::path root = dir / "contacts";
    write(root / "phone" / "1.vcf", card("same", "Adams", "1 A St"));
    // The two cards with UID "same" sit in different folders; unifying merges them into one card
    // holding both addresses.
    write(root / "laptop" / "1.vcf", card("same", "Adams", "9 Z St") + card("other", "Brown", "2 B St"));
    EXPECT_EQ(read(false).size(), 3U);
    const auto unified = read(true);
    ASSERT_EQ(unified.size(), 2U);
    EXPECT_EQ(unified[0].postalAddresses.size(), 2U);
    EXPECT_EQ(unified[1].familyName, "Brown");
}

TEST_F(VCardFolderSourceTest, MissingFolder_AuthorisedButTheReadFailsNamingIt)
{
    const std::string missing = (dir / "contacts").string();
    // A missing folder still reports Authorized; only reading it, or counting its containers,
    // throws.
    EXPECT_EQ(source.authorizationStatus(), ContactSource::Authorized);
    try {
        (void)read(false);
        FAIL() << "read a missing folder";
    }
    catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "No contacts folder at " + missing + ".");
    }
    EXPECT_THROW((void)source.containerCount(), Error);
}

TEST_F(VCardFolderSourceTest, FolderNamedLikeACard_FailsTheRead)
{
    write(dir / "contacts" / "good.vcf", card("a", "Adams", "1 A St"));
    // A directory named x.vcf must fail the read with SystemError rather than be skipped.
    fs::create_directories(dir / "contacts" / "x.vcf");
    EXPECT_THROW((void)read(false), SystemError);
}

TEST_F(VCardFolderSourceTest, UnreadableFolder_Denied_DefaultFolderWithoutTheSetting)
{
    fs::create_directories(dir / "contacts");
    // A predicate that refuses the folder turns the status to Denied.
    const VCardFolderSource refused(settings, dir / "default", [](const fs::path&) { return false; });
    EXPECT_EQ(refused.authorizationStatus(), ContactSource::Denied);

    settings.remove(VCardFolderSource::folderKey);
    // Without the setting, folder() returns the default path given to the constructor.
    EXPECT_EQ(source.folder(), dir / "default");
}

} // namespace
} // namespace postwick::contacts
