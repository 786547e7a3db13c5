/*
 * Formats master-log entries for the summary line, the table cells and the CSV export, and names
 * the export file. Dates go through text::formatDate in the current locale. isSuccess decides
 * which entries add their amount to the postage total.
 */
#include "core/logs/MasterLogText.h"

#include <array>

#include "core/text/Case.h"
#include "core/text/Dates.h"
#include "core/text/Numbers.h"

namespace postwick::logs {

namespace {

using text::DateLocale;

// Doubles each inner quote inside the surrounding quotes: He said "hi" becomes "He said ""hi""".
// Commas and line breaks stay inside the quotes.
void appendQuoted(std::string& out, const std::string& value)
{
    out += '"';
    for (const char c : value) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

} // namespace

bool isSuccess(const shipping::MasterEntry& entry)
{
    return text::upper(entry.status) == "SUCCESS";
}

std::string summaryLine(const std::vector<shipping::MasterEntry>& entries)
{
    // Every entry is counted, but only successful ones are summed. Successes of 4.00 and 8.25 plus
    // one failure give "3 shipments • $12.25 postage".
    double total = 0;
    for (const auto& entry : entries) {
        if (isSuccess(entry)) {
            total += entry.amount;
        }
    }
    return std::to_string(entries.size()) + " shipments \u2022 $" + text::formatFixed(total, 2) + " postage";
}

std::string tableDate(const std::optional<TimePoint>& date)
{
    return date ? text::formatDate(*date, "MM/dd/yy, h:mm a", DateLocale::Current) : std::string("\u2014");
}

std::string tableRecipient(const shipping::MasterEntry& entry)
{
    return entry.place.empty() ? entry.recipient : entry.recipient + ", " + entry.place;
}

std::string tablePostage(double amount)
{
    return "$ " + text::formatFixed(amount, 2);
}

std::string masterLogCSV(const std::vector<shipping::MasterEntry>& entries)
{
    // The header's 11 columns match the order of the fields array below, so the two must change
    // together.
    std::string out = "Date,Time,Recipient,Company,City/State,Country,Service,Postage,Tracking,Status,Test\n";
    for (const auto& entry : entries) {
        // Without a date both the Date and Time fields are empty (written as ""), unlike the
        // table's dash.
        const std::array<std::string, 11> fields{
            entry.date ? text::formatDate(*entry.date, "MM/dd/yyyy", DateLocale::Current) : std::string(),
            entry.date ? text::formatDate(*entry.date, "h:mm a", DateLocale::Current) : std::string(),
            entry.recipient,
            entry.company,
            entry.place,
            entry.country,
            entry.service,
            text::formatFixed(entry.amount, 2),
            entry.tracking,
            entry.statusDisplay(),
            entry.test ? std::string("TEST") : std::string(),
        };
        // A comma goes before every field but the first, and each field, even an empty one, is
        // quoted.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            appendQuoted(out, fields[i]);
        }
        out += '\n';
    }
    return out;
}

std::string masterLogFileName(TimePoint today)
{
    return "Postwick Master Log " + text::formatDate(today, "yyyy-MM-dd", DateLocale::Current) + ".csv";
}

} // namespace postwick::logs
