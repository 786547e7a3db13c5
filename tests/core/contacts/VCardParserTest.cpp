/*
 * Tests VCardParser::parse, together with toPostalContacts, on fixture files read from the test
 * data directory, comparing every converted entry field by field. Broken input must throw
 * DecodingError naming the file and line. Further cases fix the rule for using the full name as a
 * person's name, and quoted-printable decoding across soft breaks, folded heads and encoded line
 * breaks.
 */
#include "core/contacts/VCardParser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/contacts/ContactConversion.h"
#include "core/platform/AppPaths.h"

namespace postwick::contacts {
namespace {

struct Expected {
    // Field order matches the rows written in the fixture table, which fill it by position.
    std::string name, company, street1, street2, city, state, zip, country, label, phone, email;
};

struct FixtureCase {
    const char* file;
    std::vector<Expected> entries;
};

std::vector<stores::PostalContact> entriesOf(const std::string& file)
{
    // POSTWICK_TEST_DATA_DIR must be defined when compiling.
    const auto bytes = platform::AppPaths::readFile(std::string(POSTWICK_TEST_DATA_DIR) + "/vcard/" + file);
    // EXPECT rather than ASSERT so the helper still returns; a missing file then parses "", which
    // throws DecodingError.
    EXPECT_TRUE(bytes.has_value()) << file;
    std::vector<stores::PostalContact> entries;
    // One card can yield several entries, one per address, or none when it has no address.
    for (const auto& card : VCardParser::parse(bytes.value_or(""), file)) {
        for (auto& entry : toPostalContacts(card)) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

class VCardFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(VCardFixtureTest, Parse_EntriesFieldByField)
{
    const auto& fixture = GetParam();
    const auto entries = entriesOf(fixture.file);
    // Sizes are checked first so indexing both vectors stays in range.
    ASSERT_EQ(entries.size(), fixture.entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(std::string(fixture.file) + " entry " + std::to_string(i));
        const auto& got = entries[i];
        const auto& want = fixture.entries[i];
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.company, want.company);
        EXPECT_EQ(got.street1, want.street1);
        EXPECT_EQ(got.street2, want.street2);
        EXPECT_EQ(got.city, want.city);
        EXPECT_EQ(got.state, want.state);
        EXPECT_EQ(got.zip, want.zip);
        EXPECT_EQ(got.country, want.country);
        EXPECT_EQ(got.label, want.label);
        EXPECT_EQ(got.phone, want.phone);
        EXPECT_EQ(got.email, want.email);
    }
}

const std::string Jane = "Jane Appleseed";
const std::string JanePhone = "+1 (217) 555-0101";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, VCardFixtureTest,
    ::testing::Values(
        // Item groups with their own label and region code; a base64 photo across folded lines;
        // a card named only by its company; a card without an address gives nothing.
        FixtureCase{"apple-3.0.vcf",
                    {{Jane, "Northvale Coins", "12 Oak St", "Apt 4", "Springfield", "IL", "62704", "US", "home",
                      JanePhone, "jane@example.com"},
                     {Jane, "Northvale Coins", "1 Market Sq", "Suite 200", "Boston", "MA", "02109", "", "work",
                      JanePhone, "jane@example.com"},
                     {Jane, "Northvale Coins", "77 Rue Cler", "", "Paris", "", "75007", "FR", "Summer flat", JanePhone,
                      "jane@example.com"},
                     {"Northvale Coins", "", "400 Mint Rd", "", "Denver", "CO", "80204", "US", "work", "", ""}}},
        FixtureCase{"google-3.0.vcf",
                    {{"Carlos Díaz", "", "Calle Mayor 5", "", "Madrid", "", "28013", "ES", "home", "+34 600 111 222",
                      "carlos@example.org"},
                     {"Carlos Díaz", "", "PO Box 9, Station B", "", "Toronto", "ON", "M5W 1E6", "CA", "other",
                      "+34 600 111 222", "carlos@example.org"}}},
        // A quoted parameter holding a colon; a tel: URI.
        FixtureCase{"v4.0.vcf",
                    {{"Ana Lima", "", "Av. Paulista 1000", "", "São Paulo", "SP", "01310-100", "BR", "work",
                      "+55-11-5555-0100", "ana@lima.example"}}},
        // Bare 2.1 types, quoted-printable with a soft line break and encoded line breaks, Latin-1.
        FixtureCase{"v2.1-qp-latin1.vcf",
                    {{"Jürgen Müller", "", "Straße des 17. Juni 1", "Hinterhaus", "Grönwald", "BY", "82031", "DE",
                      "home", "+49 89 555 01", ""}}},
        // A byte-order mark, LF lines, folded lines and every escape.
        FixtureCase{"folded-escapes.vcf",
                    {{"Pat O'Neil", "Smith, Jones & Co;Ltd", "221B Baker Street", "Flat B Rear", "London", "",
                      "NW1 6XE", "GB", "home", "", "pat@example.co.uk"}}},
        // A CRLF file copied in text mode: every line ends in CR CR LF (one in a longer run),
        // with a folded line and a quoted-printable soft break among them.
        FixtureCase{
            "crcrlf-text-mode-copy.vcf",
            {{Jane, "", "12 Oak St", "Apt 4", "Springfield", "IL", "62704", "US", "home", JanePhone,
              "jane@example.com"},
             {"Jürgen Müller", "", "Straße des 17. Juni 1", "", "Grönwald", "BY", "82031", "DE", "home", "", ""}}},
        // X-ABADR counts only as a region code: a whole address or two letters of no region there
        // leave the address's own country.
        FixtureCase{"abadr-not-a-region.vcf",
                    {{"Jane Appleseed", "", "12 Oak St", "", "Springfield", "IL", "62704", "US", "home", "", ""},
                     {"Jane Appleseed", "", "Leopoldstr. 1", "", "München", "", "80802", "DE", "work", "", ""},
                     {"Jane Appleseed", "", "77 Rue Cler", "", "Paris", "", "75007", "FR", "Summer flat", "", ""},
                     {"Jane Appleseed", "", "1 Front St", "", "Toronto", "ON", "M5J 2N1", "", "", "", ""}}},
        // Bytes that are not UTF-8 and name no character set.
        FixtureCase{
            "windows-1252.vcf",
            {{"Renée François", "Café “Numéro” €", "8 Quai d’Orsay", "", "Lyon", "", "69002", "FR", "work", "", ""}}}),
    [](const ::testing::TestParamInfo<FixtureCase>& param) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'; for example, "apple-3.0.vcf" becomes "apple_3_0_vcf".
        std::string name = param.param.file;
        for (char& c : name) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
                c = '_';
            }
        }
        return name;
    });

TEST(VCardParserTest, BrokenFiles_FailNamingFileAndLine)
{
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"truncated.vcf", "truncated.vcf, line 6: the card that begins here has no END:VCARD."},
        {"not-a-vcard.vcf", "not-a-vcard.vcf, line 1: no BEGIN:VCARD, so this is not a vCard file."},
    };
    for (const auto& broken : cases) {
        try {
            (void)entriesOf(broken.file);
            ADD_FAILURE() << broken.file << " parsed";
        }
        catch (const DecodingError& error) {
            EXPECT_STREQ(error.what(), broken.message);
        }
    }
    // Empty input fails, and so does a second BEGIN:VCARD before the first card's END.
    EXPECT_THROW((void)VCardParser::parse("", "empty.vcf"), DecodingError);
    EXPECT_THROW((void)VCardParser::parse("BEGIN:VCARD\nN:A;B\nBEGIN:VCARD\nEND:VCARD\n", "two.vcf"), DecodingError);
}

TEST(VCardParserTest, NameRules_FullNameOnlyWhenItIsNotTheCompany)
{
    // In the first card N is empty and FN differs from ORG, so FN becomes the given name; in the
    // second, FN equals ORG's first component, so no person name is kept and only that component
    // becomes the organisation.
    const auto cards = VCardParser::parse("BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:Sam Lee\nORG:Acme\nEND:VCARD\n"
                                          "BEGIN:VCARD\nVERSION:3.0\nFN:Acme\nORG:Acme;Sales\nEND:VCARD\n",
                                          "names.vcf");
    ASSERT_EQ(cards.size(), 2U);
    EXPECT_EQ(cards[0].givenName, "Sam Lee");
    EXPECT_EQ(cards[0].organizationName, "Acme");
    EXPECT_EQ(cards[1].givenName, "");
    EXPECT_EQ(cards[1].organizationName, "Acme");
}

// Soft breaks join a value only when its own head names quoted-printable, wherever the head was
// folded; encoded CRLFs become LFs, other CRs stay.
TEST(VCardParserTest, QuotedPrintable_SoftBreaksAndEncodedLineBreaks)
{
    // 300 soft-broken lines, each holding an encoded CRLF, must decode into a single value with
    // 300 LFs.
    std::string manyLines = "EMAIL;ENCODING=QUOTED-PRINTABLE:";
    std::string manyDecoded;
    for (int i = 0; i < 300; ++i) {
        manyLines += "line " + std::to_string(i) + "=0D=0A=\r\n";
        manyDecoded += "line " + std::to_string(i) + "\n";
    }
    manyLines += "end";
    manyDecoded += "end";
    const struct {
        const char* what;
        std::string lines;
        std::vector<std::string> emails;
    } cases[] = {
        {"CRLF, lone CR, CR CR LF", "EMAIL;ENCODING=QUOTED-PRINTABLE:A=0D=0AB=0DC=0D=0D=0AD", {"A\nB\rC\r\nD"}},
        {"three soft-broken lines", "EMAIL;ENCODING=QUOTED-PRINTABLE:ab=\r\ncd=\r\nef", {"abcdef"}},
        {"encoding on a folded line", "EMAIL;TYPE=WORK;\r\n ENCODING=QUOTED-PRINTABLE:ab=\r\ncd", {"abcd"}},
        {"colon quoted in a parameter", "EMAIL;X-NOTE=\"a:b\";ENCODING=QUOTED-PRINTABLE:ab=\r\ncd", {"abcd"}},
        {"not quoted-printable", "EMAIL:x=\r\nEMAIL;X-QP=no:y=\r\nEMAIL:z", {"x=", "y=", "z"}},
        {"no colon before the break", "EMAIL;ENCODING=QUOTED-PRINTABLE=\r\n:lost\r\nEMAIL:kept", {"kept"}},
        {"one value of many lines", manyLines, {manyDecoded}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const auto cards =
            VCardParser::parse("BEGIN:VCARD\r\nVERSION:3.0\r\n" + row.lines + "\r\nEND:VCARD\r\n", "qp.vcf");
        ASSERT_EQ(cards.size(), 1U);
        EXPECT_EQ(cards[0].emailAddresses, row.emails);
    }
}

} // namespace
} // namespace postwick::contacts
