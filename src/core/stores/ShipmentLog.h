#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stores/ChangeNotifier.h"
#include "core/stores/Database.h"
#include "core/stores/EndiciaImportResult.h"
#include "core/stores/ShipmentRecord.h"

namespace postwick::platform {
class AppPaths;
class Clock;
class Executor;
class SystemLog;
} // namespace postwick::platform

namespace postwick::stores {

class Statement;

// The mailing log: every bought label, in "mailing_log.sqlite" in the data folder.
// Main thread only. SQL runs at once; `records` is replaced through the main queue, after
// the caller has returned. Failed writes throw DatabaseError; rows are never deleted.
class ShipmentLog final {
public:
    static constexpr std::int64_t screenLimit = 1000;

    ShipmentLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::SystemLog& systemLog,
                const platform::Clock& clock);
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

    // Adds a row (the record's id and hasCustomsPDF are ignored), then reloads when asked.
    // A record dated at the epoch (never given a date) is refused with DatabaseError.
    void insert(const ShipmentRecord& record, bool reloadAfter);
    // The stored label or customs document; nothing for an unknown id, NULL or zero bytes.
    [[nodiscard]] std::optional<std::string> zpl(std::int64_t id) const;
    [[nodiscard]] std::optional<std::string> customsPDF(std::int64_t id) const;
    // Stores a customs document fetched later, then reloads.
    void storeCustomsPDF(std::int64_t id, std::string_view data);
    // Sets one row's status, then reloads; an unknown id changes nothing.
    void updateStatus(std::int64_t id, std::string_view status);

    // The whole log in Endicia's tab-separated layout, oldest first, header line first,
    // every line ending in a line feed. Throws DatabaseError when the log cannot be read.
    [[nodiscard]] std::string exportEndiciaCSV() const;
    // Adds one row per record line of the file in one transaction, then reloads. Throws
    // when the file cannot be read as UTF-8 text (nothing added) or the transaction fails.
    [[nodiscard]] EndiciaImportResult importEndiciaCSV(const std::filesystem::path& file);

private:
    Database& database();
    void openAndMigrate(const std::filesystem::path& file);
    void insertRow(Statement& statement, const ShipmentRecord& record);
    [[nodiscard]] std::optional<std::string> blob(const char* sql, std::int64_t id) const;

    platform::Executor& m_mainQueue;
    platform::SystemLog& m_systemLog;
    const platform::Clock& m_clock;
    std::optional<Database> m_db;
    std::vector<ShipmentRecord> m_records;
    ChangeNotifier m_observers;
    // Work posted to the main queue does nothing once the log is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace postwick::stores
