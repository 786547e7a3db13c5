#include "core/stores/PendingLabelJournal.h"

#include <algorithm>
#include <cstdint>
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

constexpr const char* kSuffix = ".json";

// Label and customs bytes are binary (a PDF) and JSON text is not; an empty document stays
// empty rather than absent.
nlohmann::json bytesToJson(const std::optional<std::string>& bytes)
{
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

std::string encode(const ShipmentRecord& record)
{
    const nlohmann::json json = {
        {"created_at_us", std::chrono::duration_cast<Microseconds>(record.createdAt.time_since_epoch()).count()},
        {"carrier", record.carrier},
        {"service", record.service},
        {"postage", record.postage},
        {"recipient", record.recipient},
        {"services", record.services},
        {"tracking", record.tracking},
        {"tracking_url", record.trackingURL},
        {"weight", record.weight},
        {"weight_oz", record.weightOz},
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
    return json.dump();
}

// Throws DecodingError (or nlohmann's own error) when the text is not a kept row.
ShipmentRecord decode(const std::string& text)
{
    const nlohmann::json json = nlohmann::json::parse(text);
    ShipmentRecord record;
    record.createdAt =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            Microseconds(json.at("created_at_us").get<std::int64_t>())));
    json.at("carrier").get_to(record.carrier);
    json.at("service").get_to(record.service);
    json.at("postage").get_to(record.postage);
    json.at("recipient").get_to(record.recipient);
    json.at("services").get_to(record.services);
    json.at("tracking").get_to(record.tracking);
    json.at("tracking_url").get_to(record.trackingURL);
    json.at("weight").get_to(record.weight);
    json.at("weight_oz").get_to(record.weightOz);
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

// A transaction id comes from the carrier: spelled in hex, it can name no other file.
std::string hex(std::string_view bytes)
{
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

} // namespace

PendingLabelJournal::PendingLabelJournal(const platform::AppPaths& paths)
    : m_folder(paths.dataFile(folderName))
{
}

fs::path PendingLabelJournal::fileOf(const ShipmentRecord& record) const
{
    // A purchase whose transaction is unknown is told apart by the moment it was bought.
    const std::string name =
        record.transactionID.empty()
            ? "at-" +
                  std::to_string(std::chrono::duration_cast<Microseconds>(record.createdAt.time_since_epoch()).count())
            : "tx-" + hex(record.transactionID);
    return m_folder / (name + kSuffix);
}

void PendingLabelJournal::keep(const ShipmentRecord& record)
{
    platform::AppPaths::createPrivateFolder(m_folder);
    platform::AppPaths::writeAtomically(fileOf(record), encode(record));
}

bool PendingLabelJournal::empty() const
{
    return files().empty();
}

std::vector<fs::path> PendingLabelJournal::files() const
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        // Not a write in progress, nor a file moved aside.
        if (it->is_regular_file(error) && name.front() != '.' && path.extension() == kSuffix) {
            found.push_back(path);
        }
    }
    return found;
}

void PendingLabelJournal::storeInto(ShipmentLog& log, std::chrono::milliseconds busyWait)
{
    std::vector<std::pair<fs::path, ShipmentRecord>> kept;
    for (const fs::path& file : files()) {
        const std::optional<std::string> text = platform::AppPaths::readFile(file);
        if (!text) {
            continue;
        }
        try {
            kept.emplace_back(file, decode(*text));
        }
        catch (const std::exception&) {
            platform::AppPaths::moveAside(file);
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.second.createdAt < b.second.createdAt; });
    for (const auto& [file, record] : kept) {
        log.insertUnlessLogged(record, busyWait);
        fs::remove(file);
    }
}

RequestedLabel PendingLabelJournal::newRequest(RequestedLabel entry) const
{
    entry.file = m_folder / ("rq-" + text::newUuid() + requestSuffix);
    return entry;
}

void PendingLabelJournal::writeRequest(const RequestedLabel& entry) const
{
    const nlohmann::json json = {
        {"rate_id", entry.rateId},
        {"key_name", entry.keyName},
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
    platform::AppPaths::writeAtomicallyUnsynced(entry.file, text);
}

void PendingLabelJournal::syncRequest(const RequestedLabel& entry) const
{
    platform::AppPaths::sync(entry.file);
}

std::vector<RequestedLabel> PendingLabelJournal::requests(std::vector<fs::path>& damaged) const
{
    std::vector<RequestedLabel> found;
    std::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (!it->is_regular_file(error) || !name.starts_with("rq-") || path.extension() != requestSuffix) {
            continue;
        }
        try {
            const std::optional<std::string> text = platform::AppPaths::readFile(path);
            if (!text) {
                continue;
            }
            const nlohmann::json json = nlohmann::json::parse(*text);
            RequestedLabel entry;
            json.at("rate_id").get_to(entry.rateId);
            json.at("key_name").get_to(entry.keyName);
            json.at("recipient_name").get_to(entry.recipientName);
            entry.row = decode(json.at("row").dump());
            entry.file = path;
            found.push_back(std::move(entry));
        }
        catch (const std::exception&) {
            try {
                damaged.push_back(platform::AppPaths::moveAside(path));
            }
            catch (const std::exception&) {
                damaged.push_back(path);
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.row.createdAt < b.row.createdAt; });
    return found;
}

void PendingLabelJournal::dropRequest(const RequestedLabel& entry) const
{
    std::error_code error;
    if (!fs::remove(entry.file, error) && error) {
        throw SystemError("Could not remove " + entry.file.string() + ": " + error.message());
    }
}

} // namespace postwick::stores
