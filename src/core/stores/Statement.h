#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace postwick::stores {

class Database;

// A prepared statement, finalized when destroyed. Values are always bound as parameters
// (indexes from 1); columns are read by index from 0. Failures throw DatabaseError.
class Statement final {
public:
    Statement(const Database& database, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Texts and blobs are copied by SQLite.
    Statement& bindText(int index, std::string_view text);
    Statement& bindInt64(int index, std::int64_t value);
    Statement& bindDouble(int index, double value);
    // A present byte string, even an empty one, is a blob; nothing is NULL.
    Statement& bindBlob(int index, const std::optional<std::string>& bytes);
    Statement& bindNull(int index);

    // True when a row is ready, false when the statement has finished.
    [[nodiscard]] bool step();
    // Runs a statement that returns no rows; anything but completion throws.
    void execute();
    // Ready to run again; bindings are cleared.
    void reset();

    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] std::int64_t columnInt64(int column) const;
    // NULL reads as 0.
    [[nodiscard]] double columnDouble(int column) const;
    // NULL reads as the empty text.
    [[nodiscard]] std::string columnText(int column) const;
    // NULL reads as nothing; a zero-length blob as an empty byte string.
    [[nodiscard]] std::optional<std::string> columnBlob(int column) const;

private:
    void check(int result) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace postwick::stores
