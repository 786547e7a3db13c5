#include "core/stores/ShipmentLog.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Executor.h"
#include "core/platform/SystemLog.h"
#include "core/stores/EndiciaMailLog.h"
#include "core/stores/Statement.h"
#include "core/stores/Transaction.h"
#include "core/text/Characters.h"
#include "core/text/Dates.h"

namespace postwick::stores {

namespace {

constexpr const char* kSqlErrorPrefix = "Postwick SQL error: ";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS shipments ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, created_at REAL NOT NULL, carrier TEXT, service TEXT, postage REAL, "
    "recipient TEXT, services TEXT, tracking TEXT, tracking_url TEXT, weight TEXT, description TEXT, "
    "reference TEXT, transaction_id TEXT, label_url TEXT, status TEXT, test_mode INTEGER, zpl BLOB);"
    "CREATE INDEX IF NOT EXISTS idx_shipments_created ON shipments(created_at DESC);";

// Columns added after the first release, in the order they were added.
constexpr std::array<std::pair<const char*, const char*>, 9> kMigrations{{
    {"weight_oz", "REAL DEFAULT 0"},
    {"zip11", "TEXT DEFAULT ''"},
    {"declared_value", "TEXT DEFAULT ''"},
    {"group_code", "TEXT DEFAULT ''"},
    {"email", "TEXT DEFAULT ''"},
    {"balance", "TEXT DEFAULT ''"},
    {"is_intl", "INTEGER DEFAULT 0"},
    {"customs_doc_url", "TEXT DEFAULT ''"},
    {"customs_pdf", "BLOB"},
}};

constexpr const char* kSelect =
    "SELECT id, created_at, carrier, service, postage, recipient, services, tracking, tracking_url, weight, "
    "weight_oz, description, reference, transaction_id, label_url, status, test_mode, zip11, declared_value, "
    "group_code, email, balance, is_intl, customs_doc_url, (customs_pdf IS NOT NULL) AS has_customs FROM shipments";

constexpr const char* kInsert =
    "INSERT INTO shipments (created_at, carrier, service, postage, recipient, services, tracking, tracking_url, "
    "weight, weight_oz, description, reference, transaction_id, label_url, status, test_mode, zip11, "
    "declared_value, group_code, email, balance, zpl, is_intl, customs_doc_url, customs_pdf) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The export reads the whole log.
constexpr std::int64_t kExportLimit = 10'000'000;

} // namespace

ShipmentLog::ShipmentLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::SystemLog& systemLog,
                         const platform::Clock& clock)
    : m_mainQueue(mainQueue)
    , m_systemLog(systemLog)
    , m_clock(clock)
{
    std::filesystem::path file;
    try {
        file = paths.dataFile("mailing_log.sqlite");
    }
    catch (const Error&) {
        m_systemLog.write("Postwick: cannot open mailing log at " + paths.dataRoot().string() +
                          "/Postwick/mailing_log.sqlite");
        return;
    }
    openAndMigrate(file);
    reload("");
}

ShipmentLog::~ShipmentLog() = default;

void ShipmentLog::openAndMigrate(const std::filesystem::path& file)
{
    try {
        m_db.emplace(file);
    }
    catch (const DatabaseError&) {
        m_systemLog.write("Postwick: cannot open mailing log at " + file.string());
        return;
    }
    try {
        // Every row carries its label, so a list reads one page per row and SQLite's default cache
        // (2 MB) only grows and shrinks the heap, which costs more than the reads themselves.
        // 64 pages hold the paths through the table and its index.
        m_db->exec("PRAGMA cache_size = 64;");
        m_db->exec(kSchema);
    }
    catch (const DatabaseError& error) {
        // Without its table the log can do nothing: treat it like a file that would not open.
        m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
        m_db.reset();
        return;
    }
    std::set<std::string> existing;
    try {
        auto columns = m_db->prepare("PRAGMA table_info(shipments)");
        while (columns.step()) {
            existing.insert(columns.columnText(1));
        }
    }
    catch (const DatabaseError& error) {
        m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
    }
    for (const auto& [name, declaration] : kMigrations) {
        if (existing.contains(name)) {
            continue;
        }
        try {
            m_db->exec(std::string("ALTER TABLE shipments ADD COLUMN ") + name + " " + declaration + ";");
        }
        catch (const DatabaseError& error) {
            // The later columns are still worth adding; a write that needs this one will fail loudly.
            m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
        }
    }
}

ChangeNotifier::ObserverId ShipmentLog::addObserver(ChangeNotifier::Observer observer)
{
    return m_observers.add(std::move(observer));
}

void ShipmentLog::removeObserver(ChangeNotifier::ObserverId id)
{
    m_observers.remove(id);
}

Database& ShipmentLog::database()
{
    if (!m_db) {
        throw DatabaseError("The mailing log could not be opened.");
    }
    return *m_db;
}

std::vector<ShipmentRecord> ShipmentLog::rows(std::string_view search, std::int64_t limit) const
{
    std::vector<ShipmentRecord> result;
    if (!m_db) {
        return result;
    }
    std::string sql = kSelect;
    if (!search.empty()) {
        sql += " WHERE recipient LIKE ?1 OR tracking LIKE ?1 OR description LIKE ?1 OR reference LIKE ?1";
    }
    sql += " ORDER BY created_at DESC LIMIT ?2";
    auto statement = m_db->prepare(sql);
    if (!search.empty()) {
        std::string pattern = "%";
        pattern += search;
        pattern += '%';
        statement.bindText(1, pattern);
    }
    statement.bindInt64(2, limit);
    // The screens ask for a thousand rows: allocate them at once rather than by doubling.
    result.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, screenLimit)));
    while (statement.step()) {
        ShipmentRecord record;
        record.id = statement.columnInt64(0);
        record.createdAt = text::fromUnixSeconds(statement.columnDouble(1));
        record.carrier = statement.columnText(2);
        record.service = statement.columnText(3);
        record.postage = statement.columnDouble(4);
        record.recipient = statement.columnText(5);
        record.services = statement.columnText(6);
        record.tracking = statement.columnText(7);
        record.trackingURL = statement.columnText(8);
        record.weight = statement.columnText(9);
        record.weightOz = statement.columnDouble(10);
        record.descriptionText = statement.columnText(11);
        record.reference = statement.columnText(12);
        record.transactionID = statement.columnText(13);
        record.labelURL = statement.columnText(14);
        record.status = statement.columnText(15);
        record.testMode = statement.columnInt64(16) == 1;
        record.zip11 = statement.columnText(17);
        record.declaredValue = statement.columnText(18);
        record.groupCode = statement.columnText(19);
        record.email = statement.columnText(20);
        record.balance = statement.columnText(21);
        record.isIntl = statement.columnInt64(22) == 1;
        record.customsDocURL = statement.columnText(23);
        record.hasCustomsPDF = statement.columnInt64(24) == 1;
        result.push_back(std::move(record));
    }
    return result;
}

void ShipmentLog::reload(std::string_view search, std::int64_t limit)
{
    std::vector<ShipmentRecord> found;
    try {
        found = rows(search, limit);
    }
    catch (const DatabaseError& error) {
        m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
    }
    m_mainQueue.post([this, alive = std::weak_ptr<int>(m_lifetime), found = std::move(found)]() mutable {
        if (alive.expired()) {
            return;
        }
        m_records = std::move(found);
        m_observers.notify();
    });
}

void ShipmentLog::insertRow(Statement& statement, const ShipmentRecord& record)
{
    statement.reset();
    statement.bindDouble(1, text::toUnixSeconds(record.createdAt))
        .bindText(2, record.carrier)
        .bindText(3, record.service)
        .bindDouble(4, record.postage)
        .bindText(5, record.recipient)
        .bindText(6, record.services)
        .bindText(7, record.tracking)
        .bindText(8, record.trackingURL)
        .bindText(9, record.weight)
        .bindDouble(10, record.weightOz)
        .bindText(11, record.descriptionText)
        .bindText(12, record.reference)
        .bindText(13, record.transactionID)
        .bindText(14, record.labelURL)
        .bindText(15, record.status)
        .bindInt64(16, record.testMode ? 1 : 0)
        .bindText(17, record.zip11)
        .bindText(18, record.declaredValue)
        .bindText(19, record.groupCode)
        .bindText(20, record.email)
        .bindText(21, record.balance)
        .bindBlob(22, record.zpl)
        .bindInt64(23, record.isIntl ? 1 : 0)
        .bindText(24, record.customsDocURL)
        .bindBlob(25, record.customsPDF);
    statement.execute();
}

void ShipmentLog::insert(const ShipmentRecord& record, bool reloadAfter)
{
    // An undated record would be stored as 1970 and never appear among the newest rows.
    if (record.createdAt == std::chrono::system_clock::time_point{}) {
        throw DatabaseError("The mailing-log record has no date, so it was not saved.");
    }
    auto statement = database().prepare(kInsert);
    insertRow(statement, record);
    if (reloadAfter) {
        reload("");
    }
}

std::optional<std::string> ShipmentLog::blob(const char* sql, std::int64_t id) const
{
    if (!m_db) {
        return std::nullopt;
    }
    auto statement = m_db->prepare(sql);
    statement.bindInt64(1, id);
    if (!statement.step()) {
        return std::nullopt;
    }
    auto bytes = statement.columnBlob(0);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> ShipmentLog::zpl(std::int64_t id) const
{
    return blob("SELECT zpl FROM shipments WHERE id = ?", id);
}

std::optional<std::string> ShipmentLog::customsPDF(std::int64_t id) const
{
    return blob("SELECT customs_pdf FROM shipments WHERE id = ?", id);
}

void ShipmentLog::storeCustomsPDF(std::int64_t id, std::string_view data)
{
    auto statement = database().prepare("UPDATE shipments SET customs_pdf = ? WHERE id = ?");
    statement.bindBlob(1, std::string(data)).bindInt64(2, id);
    statement.execute();
    reload("");
}

void ShipmentLog::updateStatus(std::int64_t id, std::string_view status)
{
    auto statement = database().prepare("UPDATE shipments SET status = ? WHERE id = ?");
    statement.bindText(1, status).bindInt64(2, id);
    statement.execute();
    reload("");
}

std::string ShipmentLog::exportEndiciaCSV() const
{
    const std::vector<ShipmentRecord> all = rows("", kExportLimit);
    std::string result = EndiciaMailLog::header() + "\n";
    for (auto record = all.rbegin(); record != all.rend(); ++record) {
        result += EndiciaMailLog::line(*record);
        result += '\n';
    }
    return result;
}

EndiciaImportResult ShipmentLog::importEndiciaCSV(const std::filesystem::path& file)
{
    const std::optional<std::string> bytes = platform::AppPaths::readFile(file);
    if (!bytes) {
        throw SystemError("The file " + file.filename().string() + " doesn't exist.");
    }
    if (!text::isValidUtf8(*bytes)) {
        throw DecodingError("The file " + file.filename().string() + " isn't UTF-8 text.");
    }
    std::string_view content = *bytes;
    // A byte-order mark is no part of the text.
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.remove_prefix(3);
    }

    Database& db = database();
    const auto importTime = m_clock.now();
    EndiciaImportResult result;
    {
        Transaction transaction(db);
        auto statement = db.prepare(kInsert);
        std::size_t lineNumber = 0;
        for (const std::string& line : text::splitLines(content)) {
            ++lineNumber;
            const auto record = EndiciaMailLog::parseLine(line, importTime);
            if (!record) {
                continue;
            }
            try {
                insertRow(statement, *record);
            }
            catch (const DatabaseError& error) {
                // SQLite ends the whole transaction after some failures (disk full, I/O):
                // then nothing of this import is stored and the import as a whole failed.
                if (!db.inTransaction()) {
                    throw;
                }
                result.failures.push_back({lineNumber, error.what()});
                continue;
            }
            ++result.added;
        }
        transaction.commit();
    }
    reload("");
    return result;
}

} // namespace postwick::stores
