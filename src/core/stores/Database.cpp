#include "core/stores/Database.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/stores/Statement.h"

namespace postwick::stores {

namespace {

// SQLite creates a missing file with the umask's mode; ours must start private.
void createPrivately(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    else if (errno != EEXIST) {
        throw DatabaseError(std::string("unable to open database file: ") + std::strerror(errno));
    }
}

} // namespace

Database::Database(const std::filesystem::path& file, Access access)
{
    const bool readOnly = access == Access::ReadOnly;
    if (!readOnly) {
        createPrivately(file);
    }
    sqlite3* db = nullptr;
    // One thread at a time uses a connection, so SQLite need not lock it on every call (a list of
    // a thousand rows makes some fifty thousand of them).
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (result != SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
        sqlite3_close_v2(db);
        throw errorOf(result, message);
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    // Another process (a second window, a backup tool) may hold the file's lock for a moment:
    // wait for it rather than fail a write such as the record of a label already paid for.
    setBusyTimeout(defaultBusyTimeout);
    try {
        // Opening is lazy: read the schema now so that a file that is no database fails here.
        exec("SELECT count(*) FROM sqlite_schema;");
    }
    catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

void Database::setBusyTimeout(std::chrono::milliseconds wait) noexcept
{
    sqlite3_busy_timeout(m_db, static_cast<int>(wait.count()));
}

Database::~Database()
{
    sqlite3_close_v2(m_db);
}

Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

void Database::exec(const std::string& sql)
{
    char* message = nullptr;
    const int result = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        std::string text = message != nullptr ? message : sqlite3_errstr(result);
        sqlite3_free(message);
        throw errorOf(result, text);
    }
    sqlite3_free(message);
}

Statement Database::prepare(std::string_view sql) const
{
    return Statement(*this, sql);
}

DatabaseError Database::errorOf(int result, const std::string& message)
{
    switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError(message, DatabaseError::Cause::Busy);
    // What the row holds, not the state of the file, makes these fail.
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return DatabaseError(message, DatabaseError::Cause::RowRefused);
    default:
        return DatabaseError(message);
    }
}

std::int64_t Database::lastInsertRowId() const noexcept
{
    return sqlite3_last_insert_rowid(m_db);
}

bool Database::inTransaction() const noexcept
{
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

std::string Database::errorMessage() const
{
    return m_db != nullptr ? sqlite3_errmsg(m_db) : "no database";
}

} // namespace postwick::stores
