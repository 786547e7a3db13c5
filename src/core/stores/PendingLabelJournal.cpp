/*
 * Keeps the rows of bought labels as JSON files in one folder until they reach the shipment log,
 * and keeps separate request files for purchases still in flight. A row is turned into JSON by
 * encode(), with byte fields as base64, non-finite numbers as text and the time as whole
 * microseconds, and read back by decode(). keep() writes each row under the name fileOf() gives.
 * storeInto() lists those names through files(), decodes each file, checks that the name matches
 * its row, inserts the rows oldest first and deletes a file only after its insert. Files it cannot
 * use go through setAside(), and those that cannot even be moved are remembered in m_passedOver so
 * files() skips them for the rest of the run.
 */
#include "core/stores/PendingLabelJournal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Base64.h"
#include "core/text/Uuid.h"

namespace postwick::stores {

namespace fs = std::filesystem;

namespace {

using Microseconds = std::chrono::microseconds;

// Both kept-row names (tx- and at-) end in this; transactionOfName and isKeptName cut it off by
// its length.
constexpr const char* kSuffix = ".json";

// Label and customs bytes are binary (a PDF) and JSON text is not; an empty document stays
// empty rather than absent.
nlohmann::json bytesToJson(const std::optional<std::string>& bytes)
{
    // Absent bytes become JSON null and present ones a string, so the reader can tell a missing
    // document from an empty one.
    if (!bytes) {
        return nullptr;
    }
    return text::toBase64(*bytes);
}

std::optional<std::string> bytesFromJson(const nlohmann::json& value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    // get<std::string> throws a json type error for a non-string; decode() turns that into
    // DecodingError.
    const std::string text = value.get<std::string>();
    if (text.empty()) {
        return std::string();
    }
    std::optional<std::string> bytes = text::fromBase64(text);
    if (!bytes) {
        throw DecodingError("A kept label's bytes are not base64.");
    }
    return bytes;
}

// JSON has no number for these; written as text so that the row reads back as it was kept.
constexpr const char* kNaN = "NaN";
constexpr const char* kInfinity = "Infinity";
constexpr const char* kNegativeInfinity = "-Infinity";

// nlohmann's dump() writes a non-finite double as null, which would read back as no number; these
// three texts keep NaN and the infinities.
nlohmann::json numberToJson(double value)
{
    if (std::isfinite(value)) {
        return value;
    }
    if (std::isnan(value)) {
        return kNaN;
    }
    return value > 0 ? kInfinity : kNegativeInfinity;
}

double numberFromJson(const nlohmann::json& value)
{
    // get<double> also takes integer JSON, so a postage written as 5 reads back as 5.0.
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == kNaN) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == kInfinity) {
            return std::numeric_limits<double>::infinity();
        }
        if (text == kNegativeInfinity) {
            return -std::numeric_limits<double>::infinity();
        }
    }
    // Any other text, null or other type is refused.
    throw DecodingError("A number in it is not a number.");
}

// duration_cast truncates toward zero, so a finer clock loses anything below a microsecond.
Microseconds::rep sinceEpoch(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<Microseconds>(time.time_since_epoch()).count();
}

// Only a whole number of microseconds the clock can hold: anything else would overflow converting it.
std::chrono::system_clock::time_point timeFromJson(const nlohmann::json& value)
{
    using Duration = std::chrono::system_clock::duration;
    // The clock's own range in microseconds; with a 64-bit nanosecond clock, for example, highest
    // is about 9.2e12, and a larger count would overflow when cast back.
    constexpr Microseconds::rep lowest = std::chrono::duration_cast<Microseconds>(Duration::min()).count();
    constexpr Microseconds::rep highest = std::chrono::duration_cast<Microseconds>(Duration::max()).count();
    std::optional<Microseconds::rep> count;
    // nlohmann stores a parsed non-negative integer as unsigned, so it is compared as uint64 and
    // cannot turn negative in a cast; a float such as 1.5 or a string is neither kind and is
    // refused below.
    if (value.is_number_unsigned()) {
        const auto unsignedCount = value.get<std::uint64_t>();
        if (unsignedCount <= static_cast<std::uint64_t>(highest)) {
            count = static_cast<Microseconds::rep>(unsignedCount);
        }
    }
    else if (value.is_number_integer()) {
        const auto signedCount = value.get<std::int64_t>();
        if (signedCount >= lowest && signedCount <= highest) {
            count = signedCount;
        }
    }
    if (!count) {
        throw DecodingError("Its date is out of range.");
    }
    // In range by the checks above, so this cast cannot overflow.
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<Duration>(Microseconds(*count)));
}

std::string encode(const ShipmentRecord& record)
{
    // These keys are the file format: decodeJson reads every one of them with at(), so a key
    // renamed here alone makes every kept row and request unreadable.
    const nlohmann::json json = {
        {"created_at_us", sinceEpoch(record.createdAt)},
        {"carrier", record.carrier},
        {"service", record.service},
        {"postage", numberToJson(record.postage)},
        {"recipient", record.recipient},
        {"services", record.services},
        {"tracking", record.tracking},
        {"tracking_url", record.trackingURL},
        {"weight", record.weight},
        {"weight_oz", numberToJson(record.weightOz)},
        {"description", record.descriptionText},
        {"reference", record.reference},
        {"transaction_id", record.transactionID},
        {"label_url", record.labelURL},
        {"status", record.status},
        {"test_mode", record.testMode},
        {"zip11", record.zip11},
        {"declared_value", record.declaredValue},
        {"group_code", record.groupCode},
        {"email", record.email},
        {"balance", record.balance},
        {"zpl", bytesToJson(record.zpl)},
        {"is_intl", record.isIntl},
        {"customs_doc_url", record.customsDocURL},
        {"customs_pdf", bytesToJson(record.customsPDF)},
    };
    try {
        return json.dump();
    }
    catch (const nlohmann::json::exception&) {
        // The only failure of dump(): a text that is not UTF-8, which JSON cannot carry.
        throw SystemError("The label's row could not be kept: a text in it is not UTF-8.");
    }
}

ShipmentRecord decodeJson(const nlohmann::json& json)
{
    ShipmentRecord record;
    // Each field is required: at() throws for a missing key and get_to for a wrong type, both json
    // exceptions that decode() maps; the helper readers throw DecodingError themselves.
    record.createdAt = timeFromJson(json.at("created_at_us"));
    json.at("carrier").get_to(record.carrier);
    json.at("service").get_to(record.service);
    record.postage = numberFromJson(json.at("postage"));
    json.at("recipient").get_to(record.recipient);
    json.at("services").get_to(record.services);
    json.at("tracking").get_to(record.tracking);
    json.at("tracking_url").get_to(record.trackingURL);
    json.at("weight").get_to(record.weight);
    record.weightOz = numberFromJson(json.at("weight_oz"));
    json.at("description").get_to(record.descriptionText);
    json.at("reference").get_to(record.reference);
    json.at("transaction_id").get_to(record.transactionID);
    json.at("label_url").get_to(record.labelURL);
    json.at("status").get_to(record.status);
    json.at("test_mode").get_to(record.testMode);
    json.at("zip11").get_to(record.zip11);
    json.at("declared_value").get_to(record.declaredValue);
    json.at("group_code").get_to(record.groupCode);
    json.at("email").get_to(record.email);
    json.at("balance").get_to(record.balance);
    record.zpl = bytesFromJson(json.at("zpl"));
    json.at("is_intl").get_to(record.isIntl);
    json.at("customs_doc_url").get_to(record.customsDocURL);
    record.customsPDF = bytesFromJson(json.at("customs_pdf"));
    return record;
}

// Throws DecodingError when the text is not a kept row.
ShipmentRecord decode(const nlohmann::json& json)
{
    // Only json exceptions are translated; DecodingError from the field helpers passes through
    // unchanged, still a DecodingError.
    try {
        return decodeJson(json);
    }
    catch (const nlohmann::json::exception&) {
        throw DecodingError("It is not a whole row of a label.");
    }
}

// A transaction id comes from the carrier: spelled in hex, it can name no other file.
std::string hex(std::string_view bytes)
{
    // Two lowercase digits per byte, high nibble first: transaction "A1" (bytes 0x41, 0x31)
    // becomes "4131", so its file is tx-4131.json.
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::optional<std::string> unhex(std::string_view text)
{
    // Inverse of hex(): an empty or odd-length text is refused, and only lowercase digits are
    // read, so tx-4A31.json is no kept name.
    if (text.empty() || text.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

constexpr std::string_view kByTransaction = "tx-";
constexpr std::string_view kByTime = "at-";

// The transaction a file's name is given for (tx-<hex>.json); nothing for another name.
std::optional<std::string> transactionOfName(const fs::path& file)
{
    // For tx-4131.json the middle is 12 - 3 - 5 = 4 characters, "4131", which unhex makes "A1";
    // tx-.json leaves an empty middle and fails.
    const std::string name = file.filename().string();
    if (!name.starts_with(kByTransaction) || !name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    return unhex(std::string_view(name).substr(kByTransaction.size(),
                                               name.size() - kByTransaction.size() - std::string_view(kSuffix).size()));
}

// Whether fileOf() can give this name; a user's notes.json, a copy or a file moved aside is no kept row.
bool isKeptName(const fs::path& file)
{
    if (transactionOfName(file)) {
        return true;
    }
    const std::string name = file.filename().string();
    if (!name.starts_with(kByTime) || !name.ends_with(kSuffix)) {
        return false;
    }
    // A time before the epoch gives a negative count from std::to_string, hence the optional
    // minus. Only the shape is checked: at-007.json is listed, then set aside by storeInto because
    // fileOf() of its row would be at-7.json.
    std::string_view count =
        std::string_view(name).substr(kByTime.size(), name.size() - kByTime.size() - std::string_view(kSuffix).size());
    if (count.starts_with('-')) {
        count.remove_prefix(1);
    }
    return !count.empty() && std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::string_view kRequestPrefix = "rq-";

// Whether newRequest() can give this name: rq-<UUID>.request, the UUID as it writes it.
bool isRequestName(const fs::path& file)
{
    // The length test keeps the UUID part non-empty; the equality below refuses any spelling
    // parseUuid accepts but writes differently.
    const std::string name = file.filename().string();
    const std::string_view suffix = PendingLabelJournal::requestSuffix;
    if (!name.starts_with(kRequestPrefix) || !name.ends_with(suffix) ||
        name.size() <= kRequestPrefix.size() + suffix.size()) {
        return false;
    }
    const std::string_view uuid =
        std::string_view(name).substr(kRequestPrefix.size(), name.size() - kRequestPrefix.size() - suffix.size());
    const std::optional<std::string> canonical = text::parseUuid(uuid);
    return canonical && *canonical == uuid;
}

} // namespace

// No file work here; the folder is made on the first write.
PendingLabelJournal::PendingLabelJournal(const platform::AppPaths& paths)
    : m_folder(paths.dataFile(folderName))
{
}

fs::path PendingLabelJournal::fileOf(const ShipmentRecord& record) const
{
    // A purchase whose transaction is unknown is told apart by the moment it was bought.
    const std::string name = record.transactionID.empty()
                                 ? std::string(kByTime) + std::to_string(sinceEpoch(record.createdAt))
                                 : std::string(kByTransaction) + hex(record.transactionID);
    // A record without transaction created 1,000,000 µs after the epoch is kept as
    // at-1000000.json.
    return m_folder / (name + kSuffix);
}

void PendingLabelJournal::keep(const ShipmentRecord& record) const
{
    // Encoded first, so a row that is not UTF-8 throws before the folder is created or any file
    // touched.
    const std::string text = encode(record);
    platform::AppPaths::createPrivateFolder(m_folder);
    // Written under the same name as any earlier row of this transaction, which it replaces.
    platform::AppPaths::writeAtomically(fileOf(record), text);
}

bool PendingLabelJournal::empty() const
{
    // Counts only kept-row files not passed over; request files do not make the journal non-empty.
    return files().empty();
}

std::vector<fs::path> PendingLabelJournal::files() const
{
    std::vector<fs::path> found;
    std::error_code error;
    // A missing folder means nothing was ever kept. Any other error to open it stops the loop at
    // once and is thrown below.
    fs::directory_iterator it(m_folder, error);
    if (error == std::errc::no_such_file_or_directory) {
        return found;
    }
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        // A failed status check reads as no regular file, so that entry is only skipped.
        std::error_code statusError;
        // Not a link (its target is no file of ours), nor a write in progress (.<name>-<random>).
        if (it->symlink_status(statusError).type() == fs::file_type::regular && isKeptName(path) &&
            !m_passedOver.contains(path)) {
            found.push_back(path);
        }
    }
    if (error) {
        // Read as empty, every paid label in the folder would wait unseen.
        throw SystemError("The labels kept for My Mailing Log in " + m_folder.string() +
                          " could not be listed: " + error.message());
    }
    return found;
}

void PendingLabelJournal::setAside(const fs::path& file, SetAside aside, const SetAsideReport& report)
{
    try {
        // The new name no longer ends in .json, so files() will not list it again.
        aside.file = platform::AppPaths::moveAside(file);
    }
    catch (const std::exception& error) {
        // Left where it is (a name too long to extend, a folder that is read-only), and not
        // tried or told again in this run.
        m_passedOver.insert(file);
        aside.file = file;
        aside.reason += std::string(" It could not be moved aside: ") + error.what();
    }
    // The report callback may be empty.
    if (report) {
        report(aside);
    }
}

void PendingLabelJournal::storeInto(ShipmentLog& log, std::chrono::milliseconds busyWait, const SetAsideReport& report)
{
    struct Kept {
        fs::path file;
        ShipmentRecord record;
    };
    // Collected first so the rows can be inserted by purchase time, not directory order.
    std::vector<Kept> kept;
    for (const fs::path& file : files()) {
        SetAside aside;
        // The name's transaction is the fallback; an at- file gives none.
        aside.transactionID = transactionOfName(file).value_or("");
        std::optional<std::string> text;
        try {
            text = platform::AppPaths::readFile(file);
        }
        catch (const std::exception& error) {
            aside.reason = std::string("Its file cannot be read: ") + error.what();
            setAside(file, std::move(aside), report);
            continue;
        }
        // Removed meanwhile.
        if (!text) {
            continue;
        }
        // Whatever of the row can still be read names the label in the report.
        const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_object()) {
            const auto field = [&json](const char* key) {
                const auto value = json.find(key);
                return value != json.end() && value->is_string() ? value->get<std::string>() : std::string();
            };
            // A row's own id wins only when it has one.
            if (!field("transaction_id").empty()) {
                aside.transactionID = field("transaction_id");
            }
            aside.tracking = field("tracking");
        }
        try {
            if (json.is_discarded()) {
                throw DecodingError("It is not JSON text.");
            }
            ShipmentRecord record = decode(json);
            // A file renamed or copied in under another label's name.
            if (fileOf(record) != file) {
                throw DecodingError("Its name is not the one of the label it holds.");
            }
            kept.push_back({file, std::move(record)});
        }
        catch (const DecodingError& error) {
            aside.reason = std::string("Its file is damaged. ") + error.what();
            setAside(file, std::move(aside), report);
        }
    }
    // stable_sort keeps listing order for equal times.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Kept& a, const Kept& b) { return a.record.createdAt < b.record.createdAt; });
    for (const Kept& row : kept) {
        try {
            log.insertUnlessLogged(row.record, busyWait);
        }
        catch (const DatabaseError& error) {
            // The log's own state (busy, unusable) would refuse the next rows too: they wait.
            if (error.cause() != DatabaseError::Cause::RowRefused) {
                throw;
            }
            // The file field is left empty; setAside fills it with where the file ends up.
            setAside(row.file, SetAside{row.record.transactionID, row.record.tracking, error.what(), {}}, report);
            continue;
        }
        // A file left behind is removed at the next attempt, which finds its row logged.
        std::error_code ignored;
        // A failed removal is ignored.
        fs::remove(row.file, ignored);
    }
}

RequestedLabel PendingLabelJournal::newRequest(RequestedLabel entry) const
{
    // Only the path is set; the name passes isRequestName, and nothing is written until
    // writeRequest.
    entry.file = m_folder / (std::string(kRequestPrefix) + text::newUuid() + requestSuffix);
    return entry;
}

void PendingLabelJournal::writeRequest(const RequestedLabel& entry) const
{
    // The row is embedded by reparsing encode(), so it uses the kept-row format and a non-UTF-8
    // row throws SystemError before this dump.
    const nlohmann::json json = {
        {"rate_id", entry.rateId},
        {"key_name", entry.keyName},
        {"key_fingerprint", entry.keyFingerprint},
        {"told_waiting", entry.toldWaiting},
        {"told_unchecked", entry.toldUnchecked},
        {"printed", entry.printed},
        {"recorded", entry.recorded},
        {"not_bought_yet", entry.notBoughtYet},
        {"recipient_name", entry.recipientName},
        {"row", nlohmann::json::parse(encode(entry.row))},
    };
    std::string text;
    try {
        text = json.dump();
    }
    catch (const nlohmann::json::exception& error) {
        throw SystemError("The label request could not be kept: " + std::string(error.what()));
    }
    platform::AppPaths::createPrivateFolder(m_folder);
    // Not flushed: syncRequest() makes it durable.
    platform::AppPaths::writeAtomicallyUnsynced(entry.file, text);
}

void PendingLabelJournal::syncRequest(const RequestedLabel& entry) const
{
    platform::AppPaths::sync(entry.file);
}

std::vector<RequestedLabel> PendingLabelJournal::requests(std::vector<DamagedRequest>& damaged) const
{
    std::vector<RequestedLabel> found;
    std::error_code error;
    fs::directory_iterator it(m_folder, error);
    if (error == std::errc::no_such_file_or_directory) {
        return found;
    }
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code statusError;
        // Not a link (its target is no file of ours), nor a name newRequest() does not give.
        if (it->symlink_status(statusError).type() != fs::file_type::regular || !isRequestName(path)) {
            continue;
        }
        try {
            // Nothing means the file vanished after it was listed.
            const std::optional<std::string> text = platform::AppPaths::readFile(path);
            if (!text) {
                continue;
            }
            // Throwing parse: bad text, a missing key or a damaged row all reach the catch below.
            const nlohmann::json json = nlohmann::json::parse(*text);
            RequestedLabel entry;
            json.at("rate_id").get_to(entry.rateId);
            json.at("key_name").get_to(entry.keyName);
            json.at("recipient_name").get_to(entry.recipientName);
            // Written by later versions only.
            entry.keyFingerprint = json.value("key_fingerprint", std::string());
            // Absent flags read as false and an absent fingerprint as empty, so only the three
            // keys above and the row are required.
            entry.toldWaiting = json.value("told_waiting", false);
            entry.toldUnchecked = json.value("told_unchecked", false);
            entry.printed = json.value("printed", false);
            entry.recorded = json.value("recorded", false);
            entry.notBoughtYet = json.value("not_bought_yet", false);
            entry.row = decode(json.at("row"));
            entry.file = path;
            found.push_back(std::move(entry));
        }
        catch (const std::exception&) {
            try {
                // Moved aside so later calls no longer list it; if that fails it stays and is
                // reported again on each call.
                damaged.push_back({platform::AppPaths::moveAside(path), true});
            }
            catch (const std::exception&) {
                damaged.push_back({path, false});
            }
        }
    }
    if (error) {
        // Read as empty, a paid label's entry would wait unseen.
        throw SystemError("The labels being bought in " + m_folder.string() +
                          " could not be listed: " + error.message());
    }
    // Oldest purchase first; equal times keep listing order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.row.createdAt < b.row.createdAt; });
    return found;
}

void PendingLabelJournal::dropRequest(const RequestedLabel& entry) const
{
    std::error_code error;
    // remove() gives false with no error for a file already gone, which is not treated as a
    // failure.
    if (!fs::remove(entry.file, error) && error) {
        throw SystemError("Could not remove " + entry.file.string() + ": " + error.message());
    }
}

} // namespace postwick::stores
