/*
 * Renders a commercial invoice to PDF and inspects it with poppler's command-line tools: pdfinfo
 * for page count and size, pdftotext -bbox for each word's box, and pdftoppm for a 72 dpi grey
 * raster, so positions are checked in points from the top left. The fixture pins the ICU default
 * locale to US English around each test, because dates and country names depend on it, and it
 * writes every file into a temporary folder. The static addressLines and countryName rules are
 * checked directly, without rendering.
 */
#include "core/printing/CommercialInvoice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "core/platform/PosixProcessRunner.h"
#include "core/text/Dates.h"
#include "support/TemporaryDirectory.h"

namespace postwick::printing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One word as poppler's text extraction places it, in points from the page's top left.
struct Word {
    std::string text;
    // yMin is a word's top edge because the origin is the top left, so a larger yMin means lower
    // on the page.
    double xMin, yMin, xMax, yMax;
};

// The expectations put "Mint" near y 700 and "example.test" near y 765, so these address lines
// print at the foot of the page, not under the name.
const CommercialInvoice::Letterhead letterhead{"Northvale Test Co",
                                               {"1 Mint Street", "Springfield IL 62701", "Tel. 555 0100",
                                                "Fax 555 0101", "E-mail desk@example.test", "Web example.test"}};

// The base order that each test copies and then changes in one field. The recipient's company and
// email are set here only so the test can check that neither is printed.
CommercialInvoice::Data twoLineOrder()
{
    CommercialInvoice::Data data;
    data.invoiceNumber = "i1234567";
    data.recipient = shipping::ShippoAddress{
        "Ada Lovelace", "Analytical Engines Ltd", "12 Byron Road",   "Flat 3", "Toronto", "ON", "M5V 2T6",
        "CA",           "+1 416 555 0199",        "ada@example.test"};
    data.shipVia = "USPS Priority Mail International";
    // Under the US locale, this date prints as "3/7/25".
    data.date = *text::parseDate("2025-03-07 12:00", "yyyy-MM-dd HH:mm");
    data.itemDescription = "Numismatic Study Item";
    data.hsCode = "71189000";
    data.quantity = "2";
    // The value prints as "$12.50" four times: on the item line, as the subtotal and in the two
    // Total rows.
    data.value = 12.5;
    data.extraLine = "Investment Gold Coin. ex-legal tender. 0% Duty, 0% VAT (VAT Notice 702/21A)";
    return data;
}

// The invoice writes its date and country names in the ICU default locale; the tests set it
// themselves rather than inherit whatever the process was started with.
class EnglishLocaleTest : public ::testing::Test {
protected:
    void SetUp() override { setDefault(icu::Locale::getUS()); }
    void TearDown() override { setDefault(m_saved); }

private:
    static void setDefault(const icu::Locale& locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
        // ASSERT_TRUE is allowed here only because the helper returns void, and a failure returns
        // from the helper alone.
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    }

    // Initialised when the fixture is constructed, before SetUp changes the default, so TearDown
    // puts back the locale the process had.
    icu::Locale m_saved = icu::Locale::getDefault();
};

class CommercialInvoiceTest : public EnglishLocaleTest {
protected:
    fs::path write(const std::string& pdf, const std::string& name = "invoice.pdf")
    {
        const fs::path path = m_folder / name;
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before a tool reads it.
        std::ofstream(path, std::ios::binary) << pdf;
        return path;
    }

    std::string pdfinfo(const fs::path& pdf)
    {
        const auto result = m_runner.run("/usr/bin/pdfinfo", {pdf.string()});
        // A failed run is recorded but its output is still returned, so later expectations report
        // what went wrong.
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        return result.standardOutput;
    }

    std::vector<Word> words(const fs::path& pdf)
    {
        const auto result = m_runner.run("/usr/bin/pdftotext", {"-bbox", pdf.string(), "-"});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        // Lines of the form <word xMin="60.0" yMin="176.1" xMax="104.3" yMax="189.2">Invoice</word>
        std::vector<Word> found;
        std::istringstream lines(result.standardOutput);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t open = line.find("<word ");
            const std::size_t textStart = line.find('>', open);
            const std::size_t textEnd = line.find("</word>");
            // When no "<word " is found, find('>', npos) also gives npos, so every line that is
            // not a word element is skipped.
            if (open == std::string::npos || textStart == std::string::npos || textEnd == std::string::npos) {
                continue;
            }
            const auto number = [&](const std::string& name) {
                // Parses from just after name=" and stops at the closing quote: for xMin="60.0" it
                // reads 60.0.
                return std::stod(line.substr(line.find(name + "=\"") + name.size() + 2));
            };
            found.push_back({line.substr(textStart + 1, textEnd - textStart - 1), number("xMin"), number("yMin"),
                             number("xMax"), number("yMax")});
        }
        return found;
    }

    // Grey levels of the page rendered at 72 dpi: one pixel per point.
    std::vector<unsigned char> greyPixels(const fs::path& pdf, int& width)
    {
        const fs::path prefix = m_folder / "page";
        const auto result =
            m_runner.run("/usr/bin/pdftoppm", {"-gray", "-r", "72", "-singlefile", pdf.string(), prefix.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
        std::string magic;
        int height = 0, maximum = 0;
        in >> magic >> width >> height >> maximum;
        // Consumes the single whitespace byte between the header and the binary pixel data.
        in.get();
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        EXPECT_EQ(magic, "P5");
        return pixels;
    }

    test::TemporaryDirectory m_folder;
    platform::PosixProcessRunner m_runner;
};

// Returns every word with exactly this text, for counting occurrences or checking absence.
std::vector<Word> wordsNamed(const std::vector<Word>& words, const std::string& text)
{
    std::vector<Word> found;
    std::copy_if(words.begin(), words.end(), std::back_inserter(found), [&](const Word& w) { return w.text == text; });
    return found;
}

// The word drawn in the box whose top-left corner is (x, y), within a point or two.
bool standsAt(const std::vector<Word>& words, const std::string& text, double x, double y)
{
    return std::any_of(words.begin(), words.end(), [&](const Word& w) {
        // For standsAt(w, "Invoice", 60, 175), xMin must lie strictly between 57.5 and 62.5, and
        // yMin in [174, 179).
        return w.text == text && std::abs(w.xMin - x) < 2.5 && w.yMin >= y - 1 && w.yMin < y + 4;
    });
}

// The word centred in a box from x to x + width.
bool centredIn(const std::vector<Word>& words, const std::string& text, double x, double width, double y)
{
    return std::any_of(words.begin(), words.end(), [&](const Word& w) {
        // For centredIn(w, "Invoice", 410, 132, 58), the word's midpoint must be within 1.5 points
        // of x 476.
        return w.text == text && std::abs((w.xMin + w.xMax) / 2 - (x + width / 2)) < 1.5 && w.yMin >= y - 1 &&
               w.yMin < y + 4;
    });
}

TEST_F(CommercialInvoiceTest, Pdf_TwoLineOrder_OneLetterPageWithTextsInPlace)
{
    const auto pdf = CommercialInvoice(letterhead).pdf(twoLineOrder());
    ASSERT_TRUE(pdf);
    const fs::path file = write(*pdf);

    const std::string info = pdfinfo(file);
    EXPECT_THAT(info, HasSubstr("Pages:           1\n"));
    EXPECT_THAT(info, HasSubstr("Page size:       612 x 792 pts (letter)"));

    const auto w = words(file);
    EXPECT_TRUE(standsAt(w, "Northvale", 60, 70));
    EXPECT_TRUE(standsAt(w, "Invoice", 60, 175));
    EXPECT_TRUE(standsAt(w, "i1234567", 150, 175));
    EXPECT_TRUE(standsAt(w, "Customer", 60, 225));
    // "Invoice" appears twice: as the title centred at the top, and as the label at (60, 175).
    EXPECT_TRUE(centredIn(w, "Invoice", 410, 132, 58));
    EXPECT_TRUE(standsAt(w, "Bill", 300, 165));
    EXPECT_TRUE(standsAt(w, "Ship", 430, 165));
    // The bill-to and ship-to blocks repeat the same recipient at x 300 and 430, one line every 13
    // points from 182.
    for (const double x : {300.0, 430.0}) {
        EXPECT_TRUE(standsAt(w, "Ada", x, 182));
        EXPECT_TRUE(standsAt(w, "12", x, 195));
        EXPECT_TRUE(standsAt(w, "Flat", x, 208));
        EXPECT_TRUE(standsAt(w, "Toronto", x, 221));
        EXPECT_TRUE(standsAt(w, "CANADA", x, 234));
        EXPECT_TRUE(standsAt(w, "+1", x, 247));
    }
    // The company and the email are never printed.
    EXPECT_THAT(wordsNamed(w, "Analytical"), IsEmpty());
    EXPECT_THAT(wordsNamed(w, "ada@example.test"), IsEmpty());

    EXPECT_TRUE(standsAt(w, "Date", 70, 305));
    EXPECT_TRUE(standsAt(w, "3/7/25", 70, 330));
    EXPECT_TRUE(standsAt(w, "USPS", 320, 330));
    EXPECT_TRUE(standsAt(w, "Quantity", 70, 385));
    EXPECT_TRUE(centredIn(w, "Total", 480, 60, 385));
    EXPECT_TRUE(standsAt(w, "2", 70, 410));
    EXPECT_TRUE(standsAt(w, "Numismatic", 200, 410));
    EXPECT_TRUE(standsAt(w, "HS", 200, 424));
    // The HS code only needs to appear somewhere on the page.
    EXPECT_FALSE(wordsNamed(w, "71189000").empty());
    EXPECT_TRUE(standsAt(w, "Investment", 200, 438));
    EXPECT_TRUE(centredIn(w, "$12.50", 480, 60, 410));

    const char* const labels[] = {"Subtotal:", "Shipping:", "Total", "Total", "Balance"};
    const char* const values[] = {"$12.50", "$0", "$12.50", "$12.50", "$0"};
    for (int row = 0; row < 5; ++row) {
        // Rows start 22 points apart from 470, with the text 5 points below each row's top: 475,
        // 497, 519, 541, 563.
        const double y = 470 + 22 * row + 5;
        EXPECT_TRUE(std::any_of(w.begin(), w.end(), [&](const Word& word) {
            return word.text == labels[row] && word.xMin > 40 && word.xMax < 150 && std::abs(word.yMin - y) < 3;
        })) << labels[row];
        // Values are centred in the column from 175 to 285, around x 230.
        EXPECT_TRUE(centredIn(w, values[row], 175, 110, y)) << values[row];
    }
    EXPECT_EQ(wordsNamed(w, "$12.50").size(), 4U);
    // "$0" appears once for shipping and once for the balance.
    EXPECT_EQ(wordsNamed(w, "$0").size(), 2U);

    EXPECT_TRUE(std::any_of(w.begin(), w.end(),
                            [](const Word& word) { return word.text == "Mint" && std::abs(word.yMin - 700) < 3; }));
    EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](const Word& word) {
        // The letterhead's last line must end left of x 552.
        return word.text == "example.test" && std::abs(word.yMin - 765) < 3 && word.xMax < 552;
    }));
}

TEST_F(CommercialInvoiceTest, Pdf_LongStreet_WrapsInsideBothBlocksAndPushesLinesDown)
{
    CommercialInvoice::Data data = twoLineOrder();
    std::string street;
    // For n 1 to 9 each word adds 10 characters and after that 11, so the loop ends after
    // Longword19 at exactly 200 characters.
    for (int n = 1; street.size() < 200; ++n) {
        street += "Longword" + std::to_string(n) + " ";
    }
    street.resize(200);
    data.recipient.street1 = street;
    // With no blank in it, this line cannot wrap.
    data.recipient.street2 = "Unbrokenlonglineofletterswithoutanyblankwhatsoever@example.test";
    const fs::path file = write(*CommercialInvoice(letterhead).pdf(data));
    const auto w = words(file);

    for (const double left : {300.0, 430.0}) {
        std::set<double> lineTops;
        for (const Word& word : w) {
            // rfind(prefix, 0) == 0 tests for a prefix. A word belongs to a block when its left
            // edge falls inside the block's 125-point width.
            if (word.text.rfind("Longword", 0) == 0 && word.xMin >= left - 1 && word.xMin < left + 125) {
                EXPECT_LE(word.xMax, left + 125) << word.text;
                // Tops are rounded so that the words on one line count once. Five or more distinct
                // tops means the street wrapped onto at least five lines.
                lineTops.insert(std::round(word.yMin));
            }
        }
        EXPECT_GE(lineTops.size(), 5U) << left;
        // Every word of the street is drawn, none lost at a line end.
        for (int n = 1; n <= 18; ++n) {
            EXPECT_TRUE(std::any_of(w.begin(), w.end(), [&](const Word& word) {
                return word.text == "Longword" + std::to_string(n) && word.xMin >= left - 1 && word.xMin < left + 125;
            })) << n;
        }
        const double lastStreetLine = *lineTops.rbegin();
        const auto city = std::find_if(w.begin(), w.end(), [&](const Word& word) {
            return word.text == "Toronto" && std::abs(word.xMin - left) < 2.5;
        });
        ASSERT_NE(city, w.end());
        // street2 (one line, cut at its box) comes between the street and the city.
        EXPECT_NEAR(city->yMin, lastStreetLine + 26, 2);
    }
}

TEST_F(CommercialInvoiceTest, Pdf_ExtraLine_MovesTheItemRuleDown)
{
    for (const bool extra : {true, false}) {
        CommercialInvoice::Data data = twoLineOrder();
        if (!extra) {
            data.extraLine.reset();
        }
        int width = 0;
        const auto pixels = greyPixels(write(*CommercialInvoice(letterhead).pdf(data)), width);
        // Takes the darkest grey in rows y-1 and y at x 100, where 255 is white.
        const auto darkestNear = [&](int y) {
            unsigned char darkest = 255;
            for (int row = y - 1; row <= y; ++row) {
                darkest = std::min(darkest, pixels.at(static_cast<std::size_t>(row * width + 100)));
            }
            return darkest;
        };
        // The rule sits at 456 with the extra line and at 442 without it. The 14-point step
        // matches the gap from the HS line at 424 to the extra line at 438.
        EXPECT_LT(darkestNear(extra ? 456 : 442), 250) << extra;
        EXPECT_EQ(darkestNear(extra ? 442 : 456), 255) << extra;
        EXPECT_LT(darkestNear(470), 250); // the totals start in the same place either way
    }
}

using CommercialInvoiceRules = EnglishLocaleTest;

TEST_F(CommercialInvoiceRules, AddressLines_PlaceLineAndCountry)
{
    struct Case {
        std::string city, state, zip, country;
        std::vector<std::string> lines;
    };
    // A lowercase "ca" still names Canada, and "us" in any case is omitted. The place fields are
    // joined by spaces, so an empty state leaves a double space, but a line that would be empty is
    // dropped. An unknown code such as "ZZ" is kept, and other text is upper-cased.
    const std::vector<Case> cases{
        {"Toronto", "ON", "M5V 2T6", "ca", {"Ada", "Toronto ON M5V 2T6", "CANADA"}},
        {"", "", "", "us", {"Ada"}},
        {"", "NY", "", "US", {"Ada", "NY"}},
        {"Springfield", "", "62701", "", {"Ada", "Springfield  62701"}},
        {"", "", "", "ZZ", {"Ada", "ZZ"}},
        {"", "", "", "Narnia", {"Ada", "NARNIA"}},
    };
    for (const Case& c : cases) {
        shipping::ShippoAddress address;
        address.name = "Ada";
        address.company = "Left Out Ltd";
        address.email = "left@out.test";
        address.city = c.city;
        address.state = c.state;
        address.zip = c.zip;
        address.country = c.country;
        EXPECT_EQ(CommercialInvoice::addressLines(address), c.lines) << c.city << "|" << c.state << "|" << c.country;
    }
}

TEST_F(CommercialInvoiceRules, CountryName_UsAndEmptyOmittedOthersUpperCased)
{
    EXPECT_EQ(CommercialInvoice::countryName(""), "");
    // Mixed case "uS" is omitted like "US".
    EXPECT_EQ(CommercialInvoice::countryName("uS"), "");
    EXPECT_EQ(CommercialInvoice::countryName("DE"), "GERMANY");
    EXPECT_EQ(CommercialInvoice::countryName("ZZ"), "ZZ");
}

} // namespace
} // namespace postwick::printing
