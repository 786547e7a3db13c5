#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/stores/ChangeNotifier.h"
#include "core/stores/Database.h"
#include "core/stores/EndiciaImportResult.h"
#include "core/stores/ShipmentRecord.h"

namespace postwick::platform {
class AppPaths;
class CancellationToken;
class Clock;
class Executor;
class SystemLog;
} // namespace postwick::platform

namespace postwick::stores {

class Statement;

// The mailing log: every bought label, in "mailing_log.sqlite" in the data folder.
// Main thread only, except search(), exportEndiciaCSV() and storeEndiciaCSV(). SQL runs at once;
// `records` is replaced through the main queue, after the caller has returned. Failed writes
// throw DatabaseError; rows are never deleted.
//
// Searches go through a trigram index of recipient, tracking, description and reference
// ("shipments_search", rowid = shipments.id) that only narrows the rows the LIKE test then
// checks, so results are those of the plain LIKE query. "shipments_search_state" holds the
// highest id indexed: every write indexes the rows above it when the index is current, and an
// index found behind at open (a file written without it) is completed on a thread of its own,
// a batch of rows a transaction, so that a write waits at most for one batch and a completion
// cut short resumes at the next open; a batch that finds the log held by another connection
// (an import) waits outside the log's write turn and tries again; until it ends searches use
// the plain query. The file is
// in WAL mode, so reads on the second, read-only connection never hold up a write.
//
// Writes of the main thread wait for another connection's lock at most `writeBusyWait`, and
// not at all while a long write holds it (an import, the transaction-id index built after an
// upgrade): they fail as busy (DatabaseError, Cause::Busy) and the caller keeps or reports
// what it could not write.
class ShipmentLog final {
public:
    static constexpr std::int64_t screenLimit = 1000;
    // The longest a write of the main thread waits for another connection's lock.
    static constexpr std::chrono::milliseconds writeBusyWait{100};
    // Told now and then, on the working thread, how much of a long import or export is done (0 to 1).
    using Progress = std::function<void(double)>;

    // How an index found behind at open is completed.
    struct IndexCompletion {
        // Rows a transaction: 20-80 ms of writing, the longest a write of the log then waits.
        std::int64_t batchRows = 1000;
        // Called on the completion's thread after each batch is committed, with the highest id
        // indexed; lets tests watch the batches.
        std::function<void(std::int64_t)> afterBatch;
        // Called on the completion's thread while it holds the log's write turn, before it asks
        // SQLite for the lock; lets tests write meanwhile.
        std::function<void()> beforeWrite;
        // Called on the completion's thread before it builds the transaction-id index of a log
        // written without it; lets tests see the log meanwhile.
        std::function<void()> beforeTransactionIndex;
    };

    ShipmentLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::SystemLog& systemLog,
                const platform::Clock& clock);
    ShipmentLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::SystemLog& systemLog,
                const platform::Clock& clock, IndexCompletion completion);
    ~ShipmentLog();
    ShipmentLog(const ShipmentLog&) = delete;
    ShipmentLog& operator=(const ShipmentLog&) = delete;

    // False when the database could not be opened (already written to the system log);
    // the owner tells the user. Reads then give nothing and writes throw.
    [[nodiscard]] bool isUsable() const noexcept { return m_db.has_value(); }

    // The rows of the last reload, newest first, without label or customs bytes.
    [[nodiscard]] const std::vector<ShipmentRecord>& records() const noexcept { return m_records; }
    ChangeNotifier::ObserverId addObserver(ChangeNotifier::Observer observer);
    void removeObserver(ChangeNotifier::ObserverId id);

    // Queries now, publishes `records` later on the main queue. A read failure is written to
    // the system log and publishes an empty list.
    void reload(std::string_view search, std::int64_t limit = screenLimit);
    // Newest first; a non-empty search keeps rows whose recipient, tracking, description or
    // reference contains it (LIKE: % and _ in it are wildcards). Throws DatabaseError.
    [[nodiscard]] std::vector<ShipmentRecord> rows(std::string_view search, std::int64_t limit) const;

    // A search for a worker thread: requestSearch() on the main thread gives a ticket, search()
    // runs anywhere over the read-only connection, publishSearch() on the main thread replaces
    // `records` unless a reload or search was asked for after the ticket (then it returns false).
    [[nodiscard]] std::uint64_t requestSearch();
    [[nodiscard]] std::vector<ShipmentRecord> search(std::string_view text, std::int64_t limit) const;
    bool publishSearch(std::uint64_t ticket, std::vector<ShipmentRecord> found);
    // Whether a row of that transaction is logged; from any thread, over the read-only connection.
    [[nodiscard]] bool hasTransaction(const std::string& transactionId) const;
    // The row of that transaction, as lists have it; nothing when none is logged (or the id is
    // empty). Throws DatabaseError.
    [[nodiscard]] std::optional<ShipmentRecord> rowOf(const std::string& transactionId) const;

    // Whether every row is in the search index; waitForSearchIndex() blocks until the
    // completion begun at open has ended (the transaction-id index's build with it).
    [[nodiscard]] bool searchIndexComplete() const;
    // Whether the transaction-id index exists; a log written before it gets it on a thread of
    // its own after open, and until then the check for a row already logged reads the table.
    [[nodiscard]] bool hasTransactionIndex() const;
    void waitForSearchIndex();

    // Adds a row (the record's id and hasCustomsPDF are ignored), then reloads when asked.
    // A record dated at the epoch (never given a date) is refused with DatabaseError.
    void insert(const ShipmentRecord& record, bool reloadAfter);
    // The insert of a row kept aside while the log could not take it, then a reload: nothing
    // (false) when its row is there already (the same transaction id; without one, the same
    // moment of purchase and tracking number), except the record's customs document when that
    // row has none. Another connection's lock is waited for at most `busyWait`, so that a retry
    // never holds up the main thread for long, and not at all while a long write holds it.
    bool insertUnlessLogged(const ShipmentRecord& record, std::chrono::milliseconds busyWait);
    // The stored label or customs document; nothing for an unknown id, NULL or zero bytes.
    [[nodiscard]] std::optional<std::string> zpl(std::int64_t id) const;
    [[nodiscard]] std::optional<std::string> customsPDF(std::int64_t id) const;
    // Stores a customs document fetched later, then reloads.
    void storeCustomsPDF(std::int64_t id, std::string_view data);
    // The same for the row of a transaction; false when the log has no row of it.
    bool storeCustomsPDFOfTransaction(std::string_view transactionId, std::string_view data);
    // Sets one row's status, then reloads; an unknown id changes nothing.
    void updateStatus(std::int64_t id, std::string_view status);

    // The whole log in Endicia's tab-separated layout, oldest first, header line first,
    // every line ending in a line feed. Throws DatabaseError when the log cannot be read.
    // Safe on any thread: it reads over a connection of its own. Cancelled: CancelledError.
    [[nodiscard]] std::string exportEndiciaCSV(const Progress& progress = {},
                                               const platform::CancellationToken* cancel = nullptr) const;
    // Adds one row per record line of the file in one transaction, then reloads. Throws
    // when the file cannot be read as UTF-8 text (nothing added) or the transaction fails.
    [[nodiscard]] EndiciaImportResult importEndiciaCSV(const std::filesystem::path& file);
    // The import without the reload, for a worker thread: it writes over a connection of its
    // own, and the caller reloads on the main thread. Cancelled: CancelledError, nothing added.
    // While another import into this log runs, throws DatabaseError at once (Cause::Busy).
    [[nodiscard]] EndiciaImportResult storeEndiciaCSV(const std::filesystem::path& file, const Progress& progress = {},
                                                      const platform::CancellationToken* cancel = nullptr);

private:
    Database& database();
    void openAndMigrate(const std::filesystem::path& file);
    void openSearch(const std::filesystem::path& file);
    void completeIndexes(const std::filesystem::path& file, bool transactionIndex, bool searchIndex);
    void buildTransactionIndex(Database& db);
    void indexInBatches(Database& db);
    // Runs a step of the completion (true while more is left) until it is done or the log closes.
    void whileOpen(Database& db, const std::function<bool()>& step);
    // False when the log is closing before the pause ends.
    bool pauseIndexing(std::chrono::milliseconds pause);
    void reportIndexFailure(const DatabaseError& error);
    void insertRow(Statement& statement, const ShipmentRecord& record);
    bool store(const ShipmentRecord& record, bool reloadAfter, bool unlessLogged, std::chrono::milliseconds busyWait);
    // Runs one write of the main connection under the busy rule above.
    template <typename Write>
    auto writeBriefly(std::chrono::milliseconds busyWait, Write&& write);
    [[nodiscard]] std::optional<std::string> blob(const char* sql, std::int64_t id) const;
    void publish(std::uint64_t generation, std::vector<ShipmentRecord> found);

    platform::Executor& m_mainQueue;
    platform::SystemLog& m_systemLog;
    const platform::Clock& m_clock;
    std::filesystem::path m_file;
    std::optional<Database> m_db;
    std::vector<ShipmentRecord> m_records;
    ChangeNotifier m_observers;
    // Reloads and searches in the order they were asked for; the last one published.
    std::uint64_t m_requested = 0;
    std::uint64_t m_published = 0;
    bool m_hasSearchIndex = false;
    // The transaction-id index is missing at open and the table holds rows: built after open.
    bool m_buildTransactionIndex = false;
    // The read-only connection of search(), one query at a time.
    mutable std::mutex m_readerMutex;
    std::optional<Database> m_reader;
    // Completes the search index found behind at open; its connection can be interrupted.
    IndexCompletion m_completion;
    std::thread m_indexer;
    std::mutex m_indexerMutex;
    Database* m_indexerDb = nullptr;
    bool m_closing = false;
    // Ends the completion's pause while another connection holds the log, when the log closes.
    std::condition_variable m_indexerWake;
    // Held by every write of the log and by the completion for each batch it writes; never
    // while waiting for another connection's lock.
    std::mutex m_writeTurn;
    // Held by the import under way: a second one is refused rather than left waiting for the
    // first one's transaction.
    std::mutex m_importTurn;
    // True while an import's transaction, or the transaction-id index's build, holds SQLite's
    // write lock, which it keeps for seconds: a write of the main thread meanwhile gives up at once.
    std::atomic<bool> m_heldLong{false};
    // Work posted to the main queue does nothing once the log is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace postwick::stores
