/*
 * Tests LocalAddressStore::importEndicia, which reads a property list of address dictionaries into
 * PostalContact values, and endiciaPlistPath. The parametrised suite runs each case twice on the
 * same content, written by libplist as XML and as binary through write(), which serialises the
 * root and frees it. Other tests build binary files by hand with test helpers. These check that
 * oversized, expanding or deeply nested files are refused before parsing, naming the file, and
 * that a very long list is read fully and in order.
 */
#include <fstream>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/stores/LocalAddressStore.h"
#include "core/text/Uuid.h"
#include "support/BinaryPlist.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Picks the serialiser in write() and the suffix of each test name.
enum class Format { Xml, Binary };

using Entry = std::map<std::string, std::string>;

// The caller owns the returned dictionary until it is appended to an array or passed to write(),
// which frees it.
plist_t dictionaryOf(const Entry& entry)
{
    plist_t dictionary = plist_new_dict();
    for (const auto& [key, value] : entry) {
        plist_dict_set_item(dictionary, key.c_str(), plist_new_string(value.c_str()));
    }
    return dictionary;
}

class EndiciaAddressImportTest : public ::testing::TestWithParam<Format> {
protected:
    // Writes the property list in the format under test and frees it.
    std::filesystem::path write(plist_t root)
    {
        char* bytes = nullptr;
        std::uint32_t length = 0;
        if (GetParam() == Format::Xml) {
            plist_to_xml(root, &bytes, &length);
        }
        else {
            plist_to_bin(root, &bytes, &length);
        }
        // This frees the whole tree, including appended dictionaries, so callers must not touch
        // root afterwards.
        plist_free(root);
        const auto path = m_folder / "importedAddresses.plist";
        std::ofstream(path, std::ios::binary).write(bytes, length);
        // Each buffer is freed by the function that matches the serialiser that made it.
        GetParam() == Format::Xml ? plist_to_xml_free(bytes) : plist_to_bin_free(bytes);
        return path;
    }

    std::filesystem::path writeEntries(const std::vector<Entry>& entries)
    {
        plist_t array = plist_new_array();
        for (const auto& entry : entries) {
            plist_array_append_item(array, dictionaryOf(entry));
        }
        return write(array);
    }

    test::TemporaryDirectory m_folder;
};

// The suite or apartment goes to street1 and the street to street2. An entry is kept when it has a
// name or a suite: here "Nameless St" and "Company Only" are dropped, leaving three contacts. Each
// contact gets a fresh UUID and the label "endicia", and unknown keys are ignored.
TEST_P(EndiciaAddressImportTest, Import_MapsKeysAndSkipsEntriesWithoutNameOrSuite)
{
    const Entry full{
        {"SFAddressNameKey", "Ann Lee"},     {"SFAddressCompanyKey", "Acme"},
        {"SFAddressSuiteAptKey", "Apt 2"},   {"SFAddressStreetKey", "1 Main St"},
        {"SFAddressCityKey", "Springfield"}, {"SFAddressStateKey", "IL"},
        {"SFAddressZIP5Key", "10001"},       {"SFAddressCountryKey", "United States"},
        {"SFAddressPhoneKey", "555"},        {"SFAddressEmailKey", "ann@example.com"},
        {"SFAddressOtherKey", "ignored"},
    };
    const auto contacts = LocalAddressStore::importEndicia(writeEntries({
        full,
        {{"SFAddressNameKey", "Street Only"}, {"SFAddressStreetKey", "9 Elm St"}},
        {{"SFAddressStreetKey", "Nameless St"}},
        {{"SFAddressCompanyKey", "Company Only"}, {"SFAddressStreetKey", "3 Oak St"}},
        {{"SFAddressSuiteAptKey", "Suite 5"}},
    }));
    ASSERT_EQ(contacts.size(), 3U);
    const PostalContact& ann = contacts[0];
    EXPECT_TRUE(text::parseUuid(ann.id));
    EXPECT_EQ(ann.name, "Ann Lee");
    EXPECT_EQ(ann.company, "Acme");
    EXPECT_EQ(ann.street1, "Apt 2");
    EXPECT_EQ(ann.street2, "1 Main St");
    EXPECT_EQ(ann.city, "Springfield");
    EXPECT_EQ(ann.state, "IL");
    EXPECT_EQ(ann.zip, "10001");
    EXPECT_EQ(ann.country, "US");
    EXPECT_EQ(ann.label, "endicia");
    EXPECT_EQ(ann.phone, "555");
    EXPECT_EQ(ann.email, "ann@example.com");
    EXPECT_EQ(contacts[1].street1, "");
    EXPECT_EQ(contacts[1].street2, "9 Elm St");
    EXPECT_EQ(contacts[2].street1, "Suite 5");
    EXPECT_NE(contacts[0].id, contacts[1].id);
}

TEST_P(EndiciaAddressImportTest, Import_CountryRule)
{
    // Spellings of United States in any case, and an empty country, become "US"; every other
    // value, even "USA", passes through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"United States", "US"},
        {"UNITED STATES OF AMERICA", "US"},
        {"", "US"},
        {"USA", "USA"},
        {"Canada", "Canada"},
        {"CA", "CA"},
    };
    std::vector<Entry> entries;
    for (const auto& [country, expected] : cases) {
        // Each entry has a name, so none is skipped and contacts[i] lines up with cases[i].
        entries.push_back({{"SFAddressNameKey", "N"}, {"SFAddressCountryKey", country}});
    }
    const auto contacts = LocalAddressStore::importEndicia(writeEntries(entries));
    ASSERT_EQ(contacts.size(), std::size(cases));
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        EXPECT_EQ(contacts[i].country, cases[i].second) << cases[i].first;
    }
}

TEST_P(EndiciaAddressImportTest, Import_ValueOfAnotherType_ReadsEmpty)
{
    plist_t entry = dictionaryOf({{"SFAddressNameKey", "Ann"}});
    // Values of another type, such as an integer ZIP or a boolean city, read as empty strings
    // rather than being converted.
    plist_dict_set_item(entry, "SFAddressZIP5Key", plist_new_uint(10001));
    plist_dict_set_item(entry, "SFAddressCityKey", plist_new_bool(1));
    plist_t array = plist_new_array();
    plist_array_append_item(array, entry);
    const auto contacts = LocalAddressStore::importEndicia(write(array));
    ASSERT_EQ(contacts.size(), 1U);
    EXPECT_EQ(contacts[0].zip, "");
    EXPECT_EQ(contacts[0].city, "");
}

TEST_P(EndiciaAddressImportTest, Import_WrongShapes_FailWithCodeThree)
{
    // An empty list is no error and yields no contacts; a top-level dictionary, or a list with a
    // non-dictionary item, fails with code 3.
    EXPECT_THAT(LocalAddressStore::importEndicia(writeEntries({})), IsEmpty());

    const auto expectCodeThree = [](const std::filesystem::path& file) {
        try {
            (void)LocalAddressStore::importEndicia(file);
            ADD_FAILURE() << "accepted a file that is no address list";
        }
        catch (const PostwickError& error) {
            EXPECT_EQ(error.code(), 3);
            EXPECT_STREQ(error.what(), "That file isn't an Endicia address plist.");
        }
    };
    expectCodeThree(write(dictionaryOf({{"SFAddressNameKey", "Ann"}})));
    plist_t mixed = plist_new_array();
    plist_array_append_item(mixed, dictionaryOf({{"SFAddressNameKey", "Ann"}}));
    plist_array_append_item(mixed, plist_new_string("stray"));
    expectCodeThree(write(mixed));
}

INSTANTIATE_TEST_SUITE_P(Formats, EndiciaAddressImportTest, ::testing::Values(Format::Xml, Format::Binary),
                         [](const auto& param) { return param.param == Format::Xml ? "Xml" : "Binary"; });

TEST(EndiciaAddressFileTest, Import_NoPropertyListOrNoFile_Throws)
{
    test::TemporaryDirectory folder;
    const auto text = folder / "notes.plist";
    std::ofstream(text) << "name,street\nAnn,1 Main St\n";
    // Text that is no property list is a DecodingError, while a file that cannot be opened is a
    // SystemError.
    EXPECT_THROW((void)LocalAddressStore::importEndicia(text), DecodingError);
    EXPECT_THROW((void)LocalAddressStore::importEndicia(folder / "missing.plist"), SystemError);
}

// Files that would make the property-list parser take memory or time without bound are
// refused before it runs, with an error that names the file.
TEST(EndiciaAddressFileTest, Import_FileBeyondAnyAddressBook_RefusedNamingTheFile)
{
    // 50,000 unclosed array tags nest far past the 64-level limit without making the file large.
    std::string deepXml = "<plist>";
    for (int i = 0; i < 50'000; ++i) {
        deepXml += "<array>";
    }
    const struct {
        const char* name;
        std::string bytes;
        const char* mentions;
    } cases[] = {
        // 174 bytes, each object referring to the next one twice: past 2 GB once expanded.
        {"doubling.plist", test::doublingPlist(33), "expands to more than 500000 values"},
        // 3 KB: 999 references to 999 references to one 1,000-byte string, a gigabyte of copies.
        {"shared-text.plist",
         test::binaryPlist({std::vector<std::uint64_t>(999, 1), std::vector<std::uint64_t>(999, 2)},
                           "\x5F\x11\x03\xE8" + std::string(1000, 'x')),
         "expands to more than 32 MB of text"},
        {"deep.plist", test::nestedPlist(50'000), "nests more than 64 levels deep"},
        {"deep-xml.plist", deepXml, "nests more than 64 levels deep"},
    };
    test::TemporaryDirectory folder;
    for (const auto& c : cases) {
        const auto file = folder / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        try {
            (void)LocalAddressStore::importEndicia(file);
            ADD_FAILURE() << c.name << " was imported";
        }
        catch (const DecodingError& error) {
            // Each refusal must name both the file and the limit it broke.
            EXPECT_THAT(error.what(), HasSubstr(c.name));
            EXPECT_THAT(error.what(), HasSubstr(c.mentions));
        }
    }

    // The size is checked before anything is read.
    const auto huge = folder / "huge.plist";
    std::ofstream(huge, std::ios::binary) << "<plist><array>";
    // The file is padded with zeros to 33 MB, just over the 32 MB limit. The bytes after the
    // header are not a valid list, so only a size check made before reading can give this message.
    std::filesystem::resize_file(huge, 33 * 1024 * 1024);
    try {
        (void)LocalAddressStore::importEndicia(huge);
        ADD_FAILURE() << "a 33 MB file was imported";
    }
    catch (const DecodingError& error) {
        EXPECT_THAT(error.what(), HasSubstr("huge.plist is over 32 MB"));
    }
}

// A binary file of many entries: each entry is read once and in order (libplist finds an entry
// by its index by walking the list from the start, which took minutes at this size). The file is
// written by hand: building it through libplist took most of the test's time.
TEST(EndiciaAddressFileTest, Import_BinaryFileOfManyEntries_ReadsEveryEntryInOrder)
{
    // Only three of the 200,000 entries are named. The rest share one empty dictionary, which has
    // neither name nor suite, so the import must skip them and return the three names in list
    // order.
    constexpr std::uint32_t kEntries = 200'000;
    // Objects: 0 the list, 1 an empty entry, 2 the name key, then per named entry its name and
    // its dictionary. Unnamed entries all refer to object 1.
    const std::vector<std::uint32_t> namedAt{0, kEntries / 2, kEntries - 1};
    std::vector<std::string> objects(3);
    objects[1] = test::objectHeader(0xD0, 0);
    objects[2] = test::objectHeader(0x50, 16) + "SFAddressNameKey";
    std::map<std::uint32_t, std::uint64_t> dictionaryOfEntry;
    for (const std::uint32_t at : namedAt) {
        const std::string name = "Entry " + std::to_string(at);
        objects.push_back(test::objectHeader(0x50, name.size()) + name);
        // The new dictionary pairs the name key at index 2 with the name just pushed at index size
        // - 1.
        objects.push_back(test::objectHeader(0xD0, 1) + test::bigEndian(2, 1) + test::bigEndian(objects.size() - 1, 1));
        dictionaryOfEntry[at] = objects.size() - 1;
    }
    objects[0] = test::objectHeader(0xA0, kEntries);
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        const auto named = dictionaryOfEntry.find(i);
        // With 3 + 2 × 3 = 9 objects, every reference fits in one byte.
        objects[0] += test::bigEndian(named != dictionaryOfEntry.end() ? named->second : 1, 1);
    }
    test::TemporaryDirectory folder;
    const auto file = folder / "importedAddresses.plist";
    std::ofstream(file, std::ios::binary) << test::binaryPlistOf(objects, 1);

    std::vector<std::string> names;
    for (const auto& contact : LocalAddressStore::importEndicia(file)) {
        names.push_back(contact.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Entry 0", "Entry 100000", "Entry 199999"}));
}

TEST(EndiciaAddressFileTest, PlistPath_FoundOnlyWhenTheFileExists)
{
    test::TemporaryDirectory folder;
    // The plist path lies under the AppPaths root. It is reported only when a file exists there,
    // whatever that file contains.
    const platform::AppPaths paths(folder.path(), folder / "tmp");
    EXPECT_EQ(LocalAddressStore::endiciaPlistPath(paths), std::nullopt);
    std::filesystem::create_directories(folder / "Endicia");
    std::ofstream(folder / "Endicia" / "importedAddresses.plist") << "x";
    EXPECT_EQ(LocalAddressStore::endiciaPlistPath(paths), folder / "Endicia" / "importedAddresses.plist");
}

} // namespace
} // namespace postwick::stores
