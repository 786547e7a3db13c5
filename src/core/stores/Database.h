#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Error.h"

struct sqlite3;

namespace postwick::stores {

class Statement;

// One open SQLite connection, closed when destroyed. Used from one thread at a time.
// Every failure throws postwick::DatabaseError carrying SQLite's own message. A lock held by
// another connection is waited for up to 5 s before a statement fails as busy.
class Database final {
public:
    enum class Access { ReadWrite, ReadOnly };
    // How long a statement waits for another connection's lock unless told otherwise.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};

    // Opens the file, creating it 0600 when missing, and checks that it is a database.
    // ReadOnly opens an existing file only and refuses every write.
    // Throws DatabaseError; nothing stays open after a failure.
    explicit Database(const std::filesystem::path& file, Access access = Access::ReadWrite);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs a script of fixed statements (no outside values: those go through prepare()).
    void exec(const std::string& sql);
    [[nodiscard]] Statement prepare(std::string_view sql) const;

    // Changes how long the next statements wait for another connection's lock.
    void setBusyTimeout(std::chrono::milliseconds wait) noexcept;

    [[nodiscard]] std::int64_t lastInsertRowId() const noexcept;
    // True while a transaction is open (SQLite may end one itself after an I/O error).
    [[nodiscard]] bool inTransaction() const noexcept;
    [[nodiscard]] std::string errorMessage() const;
    [[nodiscard]] sqlite3* handle() const noexcept { return m_db; }

    // The error of a SQLite result code (extended or primary), with its message.
    [[nodiscard]] static DatabaseError errorOf(int result, const std::string& message);

private:
    sqlite3* m_db = nullptr;
};

} // namespace postwick::stores
