/*
 * Converts between `ShipmentRecord` and one line of Endicia's tab-separated mail log: `header()`
 * and `line()` write, and `parseLine()` reads. Fields are positional, in the order of `kColumns`.
 * `line()` flattens tabs and line breaks so that each value stays in its column. `parseLine()`
 * splits at every tab with no quoting, trims each field, and falls back to defaults for unreadable
 * numbers and dates instead of rejecting the line.
 */
#include "core/stores/EndiciaMailLog.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/text/Characters.h"
#include "core/text/Dates.h"
#include "core/text/Numbers.h"
#include "core/text/Trim.h"

namespace postwick::stores {

namespace {

constexpr std::size_t kFieldCount = 17;
// Lines with 12 to 16 fields are still read; each missing trailing field reads as empty.
constexpr std::size_t kMinimumFields = 12;

constexpr std::array<const char*, kFieldCount> kColumns{
    "Status",           "Type",        "Date_Time",          "Piece",       "Address",
    "ZIP_Code_11",      "Postage ($)", "Weight (oz)",        "Balance ($)", "Service_Class",
    "Optional_Service", "Tracking_ID", "Declared_Value ($)", "Description", "Reference ID",
    "Group Code",       "Email",
};

std::string oneColumn(std::string_view value)
{
    // Line breaks are replaced first, then tabs, so no value can add a column or a line.
    std::string result = text::replaceLineBreaks(value, " ");
    for (char& c : result) {
        if (c == '\t') {
            c = ' ';
        }
    }
    return result;
}

std::vector<std::string_view> splitAtTabs(std::string_view line)
{
    // Every tab splits and empty fields are kept: "a\t\tb" gives "a", "", "b", and an empty line
    // gives one empty field.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

std::string withoutCommas(std::string_view text)
{
    // Strips thousands separators, so "1,234.50" becomes "1234.50"; only postage is read this way.
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c != ',') {
            result.push_back(c);
        }
    }
    return result;
}

// Read as C's strtod reads it in the C locale, the whole text consumed; a number that is not
// finite counts as unreadable (it would print as "inf" in totals, or be lost as NULL).
std::optional<double> readNumber(std::string_view text)
{
    const auto value = text::parseCDouble(text);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// "13 oz", "1 lb 4 oz"; nothing for weights of no pound count (beyond a 64-bit integer).
std::string weightText(double ounces)
{
    // Zero and negative weights give empty text, and so does NaN, because the comparison is false.
    if (!(ounces > 0)) {
        return {};
    }
    // 0.0625 is 1/16. Example: 20 oz gives trunc(1.25) = 1 pound with 4 left, so "1 lb 4 oz".
    const auto pounds = text::toInteger(std::trunc(ounces * 0.0625));
    if (!pounds) {
        return {};
    }
    const double rest = ounces - 16.0 * static_cast<double>(*pounds);
    if (*pounds < 1) {
        return text::formatGeneral(rest) + " oz";
    }
    return std::to_string(*pounds) + " lb " + text::formatGeneral(rest) + " oz";
}

} // namespace

std::string EndiciaMailLog::header()
{
    std::string result;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) {
            result += '\t';
        }
        result += kColumns[i];
    }
    return result;
}

std::string EndiciaMailLog::line(const ShipmentRecord& record)
{
    // Printed and delivered records are written with a blank status.
    const bool blankStatus =
        record.status == ShipmentRecord::statusPrinted || record.status == ShipmentRecord::statusDelivered;
    const std::array<std::string, kFieldCount> values{
        blankStatus ? std::string() : record.status,
        "Stamp",
        text::formatDate(record.createdAt, text::shortUsDateTimePattern, text::DateLocale::Posix),
        record.transactionID,
        record.recipient,
        record.zip11,
        text::formatFixed(record.postage, 2),
        record.weightOz > 0 ? text::formatGeneral(std::round(record.weightOz)) : std::string(),
        record.balance,
        record.service,
        record.services,
        record.tracking,
        record.declaredValue,
        record.descriptionText,
        record.reference,
        record.groupCode,
        record.email,
    };
    std::string result;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            result += '\t';
        }
        result += oneColumn(values[i]);
    }
    return result;
}

std::optional<ShipmentRecord> EndiciaMailLog::parseLine(std::string_view line,
                                                        std::chrono::system_clock::time_point importTime)
{
    const std::vector<std::string_view> raw = splitAtTabs(line);
    // The header is recognised by its untrimmed first field equalling "Status".
    if (raw.size() < kMinimumFields || raw[0] == kColumns[0]) {
        return std::nullopt;
    }
    // Fields are trimmed views into the line; only the stored ones are copied.
    const auto field = [&raw](std::size_t i) {
        return i < raw.size() ? text::trimmedView(raw[i], text::TrimSet::Whitespace) : std::string_view();
    };

    ShipmentRecord record;
    record.status = field(0);
    // An unparsable date takes `importTime` instead of dropping the line.
    record.createdAt = text::parseShortUsDateTime(field(2)).value_or(importTime);
    record.transactionID = field(3);
    record.recipient = field(4);
    record.zip11 = field(5);
    // Unreadable postage becomes 0, while an unreadable weight leaves both weight fields at their
    // defaults.
    record.postage = readNumber(withoutCommas(field(6))).value_or(0);
    if (const auto ounces = readNumber(field(7))) {
        record.weightOz = *ounces;
        record.weight = weightText(*ounces);
    }
    record.balance = field(8);
    record.service = field(9);
    record.services = field(10);
    record.tracking = field(11);
    record.declaredValue = field(12);
    record.descriptionText = field(13);
    record.reference = field(14);
    record.groupCode = field(15);
    record.email = field(16);
    // Every parsed line is given the carrier "USPS".
    record.carrier = "USPS";
    return record;
}

} // namespace postwick::stores
