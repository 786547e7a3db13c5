#include "core/stores/ShipmentLog.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include <sqlite3.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CancellationToken.h"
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

constexpr const char* kTransactionIndex =
    "CREATE INDEX IF NOT EXISTS idx_shipments_transaction ON shipments(transaction_id);";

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
// Rows between two reports of a long import's or export's progress.
constexpr std::size_t kProgressStep = 1000;

// The search index beside the table. Contentless: it holds only the trigrams, the rows stay
// in `shipments`. Rows are never deleted and these four columns never change after insert.
constexpr const char* kSearchSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS shipments_search USING fts5(recipient, tracking, description, reference, "
    "content='', tokenize='trigram');"
    "CREATE TABLE IF NOT EXISTS shipments_search_state (indexed_through INTEGER NOT NULL);"
    "INSERT INTO shipments_search_state (indexed_through) "
    "SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM shipments_search_state);";

// Indexes every row above the highest id indexed, in one statement (row by row costs 8 times more):
// what a write adds while the index is current.
constexpr const char* kIndexNewRows =
    "INSERT INTO shipments_search (rowid, recipient, tracking, description, reference) "
    "SELECT id, recipient, tracking, description, reference FROM shipments "
    "WHERE id > (SELECT indexed_through FROM shipments_search_state);"
    "UPDATE shipments_search_state SET indexed_through = (SELECT coalesce(max(id), 0) FROM shipments);";

// The completion checkpoints the write-ahead log once it holds this many pages: a batch writes
// up to some 500 as the index merges its segments, and the log's own writes checkpoint at 1000.
constexpr int kCheckpointPages = 400;

// How long the completion leaves a log that another connection holds before trying again:
// doubling from the first, so that it finishes soon after the log is free.
constexpr std::chrono::milliseconds kFirstIndexPause{10};
constexpr std::chrono::milliseconds kLongestIndexPause{250};

constexpr const char* kIndexIsCurrent =
    "(SELECT indexed_through FROM shipments_search_state) >= (SELECT coalesce(max(id), 0) FROM shipments)";

constexpr const char* kSearchColumns =
    "(recipient LIKE ?1 OR tracking LIKE ?1 OR description LIKE ?1 OR reference LIKE ?1)";

// The index query for a search: every run of at least three characters between its wildcards
// must occur in the row (trigrams need three). Nothing when there is no such run, or the text
// is one the query language cannot carry. The index folds case more widely than LIKE does, so it
// finds a few rows too many and never too few; the LIKE test removes the extra ones.
std::optional<std::string> trigramQuery(std::string_view search)
{
    if (!text::isValidUtf8(search) || search.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string query;
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find_first_of("%_", start);
        if (end == std::string_view::npos) {
            end = search.size();
        }
        const std::string_view run = search.substr(start, end - start);
        const auto characters = std::count_if(run.begin(), run.end(),
                                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        if (characters >= 3) {
            if (!query.empty()) {
                query += " AND ";
            }
            // A phrase in double quotes is literal text; a quote inside is written twice.
            query += '"';
            for (const char c : run) {
                query += c;
                if (c == '"') {
                    query += '"';
                }
            }
            query += '"';
        }
        start = end + 1;
    }
    if (query.empty()) {
        return std::nullopt;
    }
    return query;
}

bool indexIsCurrent(const Database& db);

// The row a list query's statement stands on.
ShipmentRecord readRecord(const Statement& statement)
{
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
    return record;
}

// Runs a list query whose parameters are bound: ?1 the LIKE pattern, ?2 the limit.
std::vector<ShipmentRecord> readRecords(Statement& statement, std::int64_t limit)
{
    std::vector<ShipmentRecord> result;
    // The screens ask for a thousand rows: allocate them at once rather than by doubling.
    result.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, ShipmentLog::screenLimit)));
    while (statement.step()) {
        result.push_back(readRecord(statement));
    }
    return result;
}

// The list query of the screens and the export, as the plain LIKE scan gives it: newest first
// by the date index (rows with equal dates in its order: id ascending).
std::vector<ShipmentRecord> plainQuery(const Database& db, std::string_view search, std::int64_t limit)
{
    std::string sql = kSelect;
    if (!search.empty()) {
        sql += std::string(" WHERE ") + kSearchColumns;
    }
    sql += " ORDER BY created_at DESC LIMIT ?2";
    auto statement = db.prepare(sql);
    if (!search.empty()) {
        statement.bindText(1, "%" + std::string(search) + "%");
    }
    statement.bindInt64(2, limit);
    return readRecords(statement, limit);
}

// How many of the newest rows a search tests before it turns to the index: a text most rows
// contain fills the list from them at once, while its candidates in the index would be most rows.
constexpr std::int64_t kNewestRowsFirst = 1000;
// Up to this many candidates from the index are read by id at once; counting them costs little,
// while testing the newest rows reads a page a row.
constexpr std::int64_t kFewCandidates = 200;

// The rows the index offers for a search, counted up to `cap`.
std::int64_t countCandidates(const Database& db, const std::string& match, std::int64_t cap)
{
    auto statement = db.prepare(
        "SELECT count(*) FROM (SELECT rowid FROM shipments_search WHERE shipments_search MATCH ?1 LIMIT ?2)");
    statement.bindText(1, match).bindInt64(2, cap);
    return statement.step() ? statement.columnInt64(0) : 0;
}

// The same rows as plainQuery, through the index when it can narrow the search.
std::vector<ShipmentRecord> query(const Database& db, std::string_view search, std::int64_t limit, bool indexed)
{
    const std::optional<std::string> match = indexed && !search.empty() ? trigramQuery(search) : std::nullopt;
    if (!match) {
        return plainQuery(db, search, limit);
    }
    const std::string pattern = "%" + std::string(search) + "%";
    // One read transaction, so the check that the index is current holds for the queries after it.
    std::optional<Statement> commit;
    if (!db.inTransaction()) {
        db.prepare("BEGIN").execute();
        commit.emplace(db.prepare("COMMIT"));
    }
    struct EndRead {
        std::optional<Statement>& commit;
        ~EndRead()
        {
            if (commit) {
                try {
                    commit->execute();
                }
                catch (...) { // NOLINT(bugprone-empty-catch): a read-only transaction has nothing to lose
                }
            }
        }
    } endRead{commit};

    if (!indexIsCurrent(db)) {
        return plainQuery(db, search, limit);
    }
    if (limit <= kNewestRowsFirst) {
        const std::int64_t candidates = countCandidates(db, *match, kFewCandidates + 1);
        // The index holds every row the LIKE test keeps: none offered, none found.
        if (candidates == 0) {
            return {};
        }
        if (candidates > kFewCandidates) {
            // The plain query over the newest rows (those dated at or after the thousandth newest);
            // rows are read whole only when the searched columns match.
            auto newest = db.prepare(std::string(kSelect) +
                                     " INDEXED BY idx_shipments_created WHERE created_at >= (SELECT created_at FROM "
                                     "shipments INDEXED BY idx_shipments_created ORDER BY created_at DESC LIMIT 1 "
                                     "OFFSET ?3) AND " +
                                     kSearchColumns + " ORDER BY created_at DESC LIMIT ?2");
            newest.bindText(1, pattern).bindInt64(2, limit).bindInt64(3, kNewestRowsFirst - 1);
            auto found = readRecords(newest, limit);
            // The first `limit` matches in date order are all among these rows: the full answer.
            if (static_cast<std::int64_t>(found.size()) == limit) {
                return found;
            }
        }
    }
    auto statement =
        db.prepare(std::string(kSelect) +
                   " WHERE id IN (SELECT rowid FROM shipments_search WHERE shipments_search MATCH ?3) AND " +
                   kSearchColumns + " ORDER BY created_at DESC, id ASC LIMIT ?2");
    statement.bindText(1, pattern).bindInt64(2, limit).bindText(3, *match);
    return readRecords(statement, limit);
}

// Whether the row of this purchase is in the log: by its transaction id, or, without one, by the
// moment it was bought (to the microsecond) and its tracking number. Both go through an index.
bool isLogged(const Database& db, const ShipmentRecord& record)
{
    if (!record.transactionID.empty()) {
        auto logged = db.prepare("SELECT 1 FROM shipments WHERE transaction_id = ?1 LIMIT 1");
        logged.bindText(1, record.transactionID);
        return logged.step();
    }
    // coalesce keeps the planner off the transaction_id index, where every imported row without
    // a piece number shares the empty key.
    auto logged = db.prepare("SELECT 1 FROM shipments INDEXED BY idx_shipments_created WHERE created_at = ?1 AND "
                             "coalesce(transaction_id, '') = '' AND coalesce(tracking, '') = ?2 LIMIT 1");
    logged.bindDouble(1, text::toUnixSeconds(record.createdAt)).bindText(2, record.tracking);
    return logged.step();
}

bool indexIsCurrent(const Database& db)
{
    auto statement = db.prepare(std::string("SELECT ") + kIndexIsCurrent);
    return statement.step() && statement.columnInt64(0) == 1;
}

bool hasIndex(const Database& db, std::string_view name)
{
    auto statement = db.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1");
    statement.bindText(1, name);
    return statement.step();
}

// Marks the log held by a long write from its construction until it ends.
class HeldLong {
public:
    explicit HeldLong(std::atomic<bool>& held)
        : m_held(held)
    {
    }
    ~HeldLong() { m_held = false; }
    HeldLong(const HeldLong&) = delete;
    HeldLong& operator=(const HeldLong&) = delete;
    // Once the write holds SQLite's lock.
    void begin() { m_held = true; }

private:
    std::atomic<bool>& m_held;
};

} // namespace

ShipmentLog::ShipmentLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::SystemLog& systemLog,
                         const platform::Clock& clock)
    : ShipmentLog(paths, mainQueue, systemLog, clock, IndexCompletion{})
{
}

ShipmentLog::ShipmentLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::SystemLog& systemLog,
                         const platform::Clock& clock, IndexCompletion completion)
    : m_mainQueue(mainQueue)
    , m_systemLog(systemLog)
    , m_clock(clock)
    , m_completion(std::move(completion))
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
    m_file = file;
    openAndMigrate(file);
    if (m_db) {
        openSearch(file);
    }
    reload("");
}

ShipmentLog::~ShipmentLog()
{
    {
        const std::lock_guard lock(m_indexerMutex);
        m_closing = true;
        if (m_indexerDb != nullptr) {
            // Stop the batch under way rather than wait for it (it rolls back; the ones before stay).
            sqlite3_interrupt(m_indexerDb->handle());
        }
    }
    m_indexerWake.notify_all();
    waitForSearchIndex();
}

void ShipmentLog::openSearch(const std::filesystem::path& file)
{
    try {
        m_db->exec(kSearchSchema);
        m_hasSearchIndex = true;
    }
    catch (const DatabaseError& error) {
        // Searches still work, through the plain query.
        m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
    }
    try {
        m_reader.emplace(file, Database::Access::ReadOnly);
    }
    catch (const DatabaseError& error) {
        m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
    }
    const bool completeSearch = m_hasSearchIndex && !searchIndexComplete();
    if (!completeSearch && !m_buildTransactionIndex) {
        return;
    }
    m_indexer = std::thread([this, file, completeSearch, buildTransaction = m_buildTransactionIndex] {
        completeIndexes(file, buildTransaction, completeSearch);
    });
}

void ShipmentLog::completeIndexes(const std::filesystem::path& file, bool transactionIndex, bool searchIndex)
{
    try {
        Database db(file);
        {
            const std::lock_guard lock(m_indexerMutex);
            if (m_closing) {
                return;
            }
            m_indexerDb = &db;
        }
        if (transactionIndex) {
            try {
                buildTransactionIndex(db);
            }
            catch (const DatabaseError& error) {
                // The check for a row already logged reads the table; the next open builds it.
                reportIndexFailure(error);
            }
        }
        if (searchIndex) {
            try {
                indexInBatches(db);
            }
            catch (const DatabaseError& error) {
                // Searches stay on the plain query; the next open goes on from the last batch.
                reportIndexFailure(error);
            }
        }
        const std::lock_guard lock(m_indexerMutex);
        m_indexerDb = nullptr;
    }
    catch (const DatabaseError& error) {
        reportIndexFailure(error);
    }
}

void ShipmentLog::buildTransactionIndex(Database& db)
{
    if (m_completion.beforeTransactionIndex) {
        m_completion.beforeTransactionIndex();
    }
    // One statement that holds the write lock throughout (seconds on a large log): not the log's
    // write turn, which would hold up the main thread, but a mark that makes its writes give up
    // at once.
    whileOpen(db, [&] {
        HeldLong held(m_heldLong);
        Transaction building(db, Transaction::Kind::Immediate);
        held.begin();
        db.exec(kTransactionIndex);
        building.commit();
        return false;
    });
}

void ShipmentLog::whileOpen(Database& db, const std::function<bool()>& step)
{
    // SQLite's lock is taken at once or not at all: another connection's lock (an import, a
    // second copy of the application) is waited for outside it, so the log's own writes meanwhile
    // wait for one step at most and then end at their own busy time-out.
    db.setBusyTimeout(std::chrono::milliseconds(0));
    std::chrono::milliseconds pause = kFirstIndexPause;
    for (;;) {
        {
            const std::lock_guard lock(m_indexerMutex);
            if (m_closing) {
                return;
            }
        }
        try {
            if (!step()) {
                return;
            }
            pause = kFirstIndexPause;
        }
        catch (const DatabaseError& error) {
            if (error.cause() != DatabaseError::Cause::Busy) {
                throw;
            }
            // Whatever holds the log may hold it for a while: try again later, less often.
            if (!pauseIndexing(pause)) {
                return;
            }
            pause = std::min(pause * 2, kLongestIndexPause);
        }
    }
}

void ShipmentLog::reportIndexFailure(const DatabaseError& error)
{
    {
        // A batch interrupted because the log is closing is no failure.
        const std::lock_guard lock(m_indexerMutex);
        if (m_closing) {
            return;
        }
    }
    m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
}

bool ShipmentLog::pauseIndexing(std::chrono::milliseconds pause)
{
    std::unique_lock lock(m_indexerMutex);
    return !m_indexerWake.wait_for(lock, pause, [this] { return m_closing; });
}

void ShipmentLog::indexInBatches(Database& db)
{
    // In WAL mode a commit that skips the disk wait can only be lost, never half kept: the index is
    // derived from the table, and a batch lost to a power cut is indexed again at the next open.
    const bool wal = [&db] {
        auto journal = db.prepare("PRAGMA journal_mode");
        return journal.step() && journal.columnText(0) == "wal";
    }();
    if (wal) {
        db.exec("PRAGMA synchronous = NORMAL;");
    }
    // Checkpoints run between batches, where they hold up no write of the log's, rather than inside
    // a commit; early enough that no write of the log's finds the log at SQLite's own threshold
    // (1000 pages) and checkpoints in its place. The hook replaces this connection's own checkpoints.
    int walPages = 0;
    sqlite3_wal_hook(
        db.handle(),
        [](void* pages, sqlite3*, const char*, int count) {
            *static_cast<int*>(pages) = count;
            return SQLITE_OK;
        },
        &walPages);
    auto through = db.prepare("SELECT indexed_through FROM shipments_search_state");
    auto batch = db.prepare("SELECT id, recipient, tracking, description, reference FROM shipments WHERE id > ?1 "
                            "ORDER BY id LIMIT ?2");
    auto index = db.prepare(
        "INSERT INTO shipments_search (rowid, recipient, tracking, description, reference) VALUES (?, ?, ?, ?, ?)");
    auto advance = db.prepare("UPDATE shipments_search_state SET indexed_through = ?1");
    const auto indexedThrough = [&through] {
        through.reset();
        const std::int64_t id = through.step() ? through.columnInt64(0) : 0;
        through.reset();
        return id;
    };
    struct Row {
        std::int64_t id;
        std::array<std::optional<std::string>, 4> texts;
    };
    std::vector<Row> rows;
    // One batch; false once nothing is left to index.
    const auto indexOneBatch = [&]() -> bool {
        // The batch is read without the write lock (rows and their searched columns never
        // change), so a writer waits only while it is written, and gets in while the next is read.
        rows.clear();
        std::int64_t from = 0;
        {
            Transaction reading(db);
            from = indexedThrough();
            batch.reset();
            batch.bindInt64(1, from).bindInt64(2, std::max<std::int64_t>(m_completion.batchRows, 1));
            while (batch.step()) {
                Row& row = rows.emplace_back();
                row.id = batch.columnInt64(0);
                for (int column = 0; column < 4; ++column) {
                    if (!batch.isNull(column + 1)) {
                        row.texts[column] = batch.columnText(column + 1);
                    }
                }
            }
            batch.reset();
            reading.commit();
        }
        // Nothing above the highest id indexed: the index is current.
        if (rows.empty()) {
            return false;
        }
        bool written = false;
        {
            // The log's own writes queue here rather than poll for SQLite's lock, which a
            // completion taking it again at once could keep from them for seconds.
            const std::lock_guard turn(m_writeTurn);
            if (m_completion.beforeWrite) {
                m_completion.beforeWrite();
            }
            Transaction writing(db, Transaction::Kind::Immediate);
            // Unless another copy of the application indexed these rows meanwhile.
            if (indexedThrough() == from) {
                for (const Row& row : rows) {
                    index.reset();
                    index.bindInt64(1, row.id);
                    for (int column = 0; column < 4; ++column) {
                        if (row.texts[column]) {
                            index.bindText(column + 2, *row.texts[column]);
                        }
                        else {
                            index.bindNull(column + 2);
                        }
                    }
                    index.execute();
                }
                advance.reset();
                advance.bindInt64(1, rows.back().id);
                advance.execute();
                writing.commit();
                written = true;
            }
        }
        if (walPages >= kCheckpointPages) {
            db.exec("PRAGMA wal_checkpoint(PASSIVE);");
            walPages = 0;
        }
        if (written && m_completion.afterBatch) {
            m_completion.afterBatch(rows.back().id);
        }
        return true;
    };
    // The write turn is held only while a batch is written.
    whileOpen(db, indexOneBatch);
}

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
        // Searches read on a second connection while this one writes; in WAL mode neither waits.
        // A file system that cannot share the WAL index leaves the default journal: writes then
        // wait for a search (up to the busy time-out) instead of failing.
        m_db->exec("PRAGMA journal_mode = WAL;");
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
    try {
        // The check for a row already logged would otherwise read the whole table. A log written
        // before this index gets it after open, on a thread of its own: over a large log the
        // build takes seconds, which the window would otherwise wait for before it shows.
        if (!hasIndex(*m_db, "idx_shipments_transaction")) {
            const bool hasRows = m_db->prepare("SELECT 1 FROM shipments LIMIT 1").step();
            if (hasRows) {
                m_buildTransactionIndex = true;
            }
            else {
                m_db->exec(kTransactionIndex);
            }
        }
    }
    catch (const DatabaseError& error) {
        m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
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
    if (!m_db) {
        return {};
    }
    return query(*m_db, search, limit, m_hasSearchIndex);
}

std::optional<ShipmentRecord> ShipmentLog::rowOf(const std::string& transactionId) const
{
    if (!m_db || transactionId.empty()) {
        return std::nullopt;
    }
    auto statement = m_db->prepare(std::string(kSelect) + " WHERE transaction_id = ?1 LIMIT 1");
    statement.bindText(1, transactionId);
    if (!statement.step()) {
        return std::nullopt;
    }
    return readRecord(statement);
}

std::uint64_t ShipmentLog::requestSearch()
{
    return ++m_requested;
}

std::vector<ShipmentRecord> ShipmentLog::search(std::string_view text, std::int64_t limit) const
{
    const std::lock_guard lock(m_readerMutex);
    if (!m_reader) {
        throw DatabaseError("The mailing log could not be opened.");
    }
    return query(*m_reader, text, limit, m_hasSearchIndex);
}

bool ShipmentLog::hasTransaction(const std::string& transactionId) const
{
    const std::lock_guard lock(m_readerMutex);
    if (!m_reader) {
        throw DatabaseError("The mailing log could not be opened.");
    }
    ShipmentRecord probe;
    probe.transactionID = transactionId;
    return !transactionId.empty() && isLogged(*m_reader, probe);
}

bool ShipmentLog::publishSearch(std::uint64_t ticket, std::vector<ShipmentRecord> found)
{
    if (ticket != m_requested) {
        return false;
    }
    publish(ticket, std::move(found));
    return true;
}

void ShipmentLog::publish(std::uint64_t generation, std::vector<ShipmentRecord> found)
{
    if (generation <= m_published) {
        return;
    }
    m_published = generation;
    m_records = std::move(found);
    m_observers.notify();
}

bool ShipmentLog::hasTransactionIndex() const
{
    try {
        return m_db && hasIndex(*m_db, "idx_shipments_transaction");
    }
    catch (const DatabaseError&) {
        return false;
    }
}

bool ShipmentLog::searchIndexComplete() const
{
    try {
        return m_db && m_hasSearchIndex && indexIsCurrent(*m_db);
    }
    catch (const DatabaseError&) {
        return false;
    }
}

void ShipmentLog::waitForSearchIndex()
{
    if (m_indexer.joinable()) {
        m_indexer.join();
    }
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
    m_mainQueue.post(
        [this, alive = std::weak_ptr<int>(m_lifetime), generation = ++m_requested, found = std::move(found)]() mutable {
            if (alive.expired()) {
                return;
            }
            publish(generation, std::move(found));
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

template <typename Write>
auto ShipmentLog::writeBriefly(std::chrono::milliseconds busyWait, Write&& write)
{
    Database& db = database();
    // A long write's lock is not worth a wait: it is held until the whole file is in.
    db.setBusyTimeout(m_heldLong ? std::chrono::milliseconds(0) : busyWait);
    struct Restore {
        Database& db;
        ~Restore() { db.setBusyTimeout(Database::defaultBusyTimeout); }
    } restore{db};
    const std::lock_guard turn(m_writeTurn);
    return write(db);
}

void ShipmentLog::insert(const ShipmentRecord& record, bool reloadAfter)
{
    store(record, reloadAfter, false, writeBusyWait);
}

bool ShipmentLog::insertUnlessLogged(const ShipmentRecord& record, std::chrono::milliseconds busyWait)
{
    return store(record, true, true, busyWait);
}

bool ShipmentLog::store(const ShipmentRecord& record, bool reloadAfter, bool unlessLogged,
                        std::chrono::milliseconds busyWait)
{
    // An undated record would be stored as 1970 and never appear among the newest rows.
    if (record.createdAt == std::chrono::system_clock::time_point{}) {
        throw DatabaseError("The mailing-log record has no date, so it was not saved.",
                            DatabaseError::Cause::RowRefused);
    }
    struct Stored {
        bool inserted = false;
        bool changed = false;
    };
    const Stored stored = writeBriefly(busyWait, [&](Database& db) {
        Transaction transaction(db, Transaction::Kind::Immediate);
        if (unlessLogged && isLogged(db, record)) {
            // A row kept with the customs document that came after its row was stored.
            if (!record.customsPDF || record.transactionID.empty()) {
                return Stored{};
            }
            auto fill =
                db.prepare("UPDATE shipments SET customs_pdf = ?1 WHERE transaction_id = ?2 AND customs_pdf IS NULL");
            fill.bindBlob(1, record.customsPDF).bindText(2, record.transactionID);
            fill.execute();
            const bool filled = sqlite3_changes(db.handle()) > 0;
            transaction.commit();
            return Stored{false, filled};
        }
        const bool indexCurrent = m_hasSearchIndex && indexIsCurrent(db);
        auto statement = db.prepare(kInsert);
        insertRow(statement, record);
        // While the index is behind, the completion started at open takes this row too.
        if (indexCurrent) {
            db.exec(kIndexNewRows);
        }
        transaction.commit();
        return Stored{true, true};
    });
    if (reloadAfter && stored.changed) {
        reload("");
    }
    return stored.inserted;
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
    writeBriefly(writeBusyWait, [&](Database& db) {
        auto statement = db.prepare("UPDATE shipments SET customs_pdf = ? WHERE id = ?");
        statement.bindBlob(1, std::string(data)).bindInt64(2, id);
        statement.execute();
    });
    reload("");
}

bool ShipmentLog::storeCustomsPDFOfTransaction(std::string_view transactionId, std::string_view data)
{
    // Rows without a transaction id (imported ones) are no one transaction's.
    if (transactionId.empty()) {
        return false;
    }
    const bool stored = writeBriefly(writeBusyWait, [&](Database& db) {
        auto statement = db.prepare("UPDATE shipments SET customs_pdf = ? WHERE transaction_id = ?");
        statement.bindBlob(1, std::string(data)).bindText(2, transactionId);
        statement.execute();
        return sqlite3_changes(db.handle()) > 0;
    });
    if (stored) {
        reload("");
    }
    return stored;
}

void ShipmentLog::updateStatus(std::int64_t id, std::string_view status)
{
    writeBriefly(writeBusyWait, [&](Database& db) {
        auto statement = db.prepare("UPDATE shipments SET status = ? WHERE id = ?");
        statement.bindText(1, status).bindInt64(2, id);
        statement.execute();
    });
    reload("");
}

std::string ShipmentLog::exportEndiciaCSV(const Progress& progress, const platform::CancellationToken* cancel) const
{
    std::string result = EndiciaMailLog::header() + "\n";
    if (!m_db) {
        return result;
    }
    const Database db(m_file, Database::Access::ReadOnly);
    // One read transaction: the count and the rows see the same log.
    db.prepare("BEGIN").execute();
    auto count = db.prepare("SELECT count(*) FROM shipments");
    const double total = count.step() ? static_cast<double>(count.columnInt64(0)) : 0.0;
    // The order of the screens' list, newest first; the file runs the other way.
    auto statement = db.prepare(std::string(kSelect) + " ORDER BY created_at DESC LIMIT ?1");
    statement.bindInt64(1, kExportLimit);
    std::vector<std::string> lines;
    while (statement.step()) {
        if (cancel != nullptr) {
            cancel->throwIfCancelled();
        }
        lines.push_back(EndiciaMailLog::line(readRecord(statement)));
        if (progress && lines.size() % kProgressStep == 0) {
            progress(std::min(1.0, static_cast<double>(lines.size()) / total));
        }
    }
    db.prepare("COMMIT").execute();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        result += *line;
        result += '\n';
    }
    return result;
}

EndiciaImportResult ShipmentLog::importEndiciaCSV(const std::filesystem::path& file)
{
    auto result = storeEndiciaCSV(file);
    reload("");
    return result;
}

EndiciaImportResult ShipmentLog::storeEndiciaCSV(const std::filesystem::path& file, const Progress& progress,
                                                 const platform::CancellationToken* cancel)
{
    // Two screens can each start one; the second would only wait out its busy time-out.
    const std::unique_lock importTurn(m_importTurn, std::try_to_lock);
    if (!importTurn.owns_lock()) {
        throw DatabaseError("Another import into My Mailing Log is under way. Import this file when it has finished.",
                            DatabaseError::Cause::Busy);
    }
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

    if (!m_db) {
        throw DatabaseError("The mailing log could not be opened.");
    }
    // A connection of its own: a write of the main thread meanwhile waits for this
    // transaction rather than joining it (and being rolled back with a cancelled import).
    Database db(m_file);
    const auto importTime = m_clock.now();
    EndiciaImportResult result;
    {
        // Not the log's write turn: this runs on a worker for seconds, and a write of the main
        // thread meanwhile must not wait for the whole import: seeing the mark, it gives up at once.
        HeldLong held(m_heldLong);
        Transaction transaction(db, Transaction::Kind::Immediate);
        held.begin();
        const bool indexCurrent = m_hasSearchIndex && indexIsCurrent(db);
        auto statement = db.prepare(kInsert);
        const std::vector<std::string_view> lines = text::splitLineViews(content);
        std::size_t lineNumber = 0;
        for (const std::string_view line : lines) {
            ++lineNumber;
            // Stopping throws, and the transaction rolls back: all lines or none.
            if (cancel != nullptr) {
                cancel->throwIfCancelled();
            }
            if (progress && lineNumber % kProgressStep == 0) {
                progress(static_cast<double>(lineNumber) / static_cast<double>(lines.size()));
            }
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
        if (indexCurrent) {
            db.exec(kIndexNewRows);
        }
        if (cancel != nullptr) {
            cancel->throwIfCancelled();
        }
        transaction.commit();
    }
    return result;
}

} // namespace postwick::stores
