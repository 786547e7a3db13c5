/*
 * Wraps one SQLite prepared statement: the constructor compiles SQL on the Database's connection,
 * the bind methods fill parameters and return the statement so calls chain, step() moves through
 * rows, and the column readers take values from the current row. Every SQLite result other than
 * success becomes an exception through Database::errorOf, carrying the connection's message.
 * Statements are move-only, and a moved-from object holds a null statement, which sqlite3_finalize
 * accepts. A statement is used by binding, then stepping until false (or calling execute), then
 * calling reset before binding again.
 */
#include "core/stores/Statement.h"

#include <climits>
#include <utility>

#include <sqlite3.h>

#include "core/Error.h"
#include "core/stores/Database.h"

namespace postwick::stores {

Statement::Statement(const Database& database, std::string_view sql)
    : m_db(database.handle())
{
    // sqlite3_prepare_v2 takes the length as an int, so a longer view is refused before the cast
    // could wrap it.
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
        throw DatabaseError("statement too long");
    }
    const int result = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
    if (result != SQLITE_OK) {
        // The message is copied into a std::string before finalize runs. With no connection
        // handle, sqlite3_errstr describes the code alone.
        std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(result);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw Database::errorOf(result, message);
    }
    // SQL made only of whitespace or comments compiles with SQLITE_OK but yields no statement;
    // refusing it here means every later call has a statement to work on.
    if (m_statement == nullptr) {
        throw DatabaseError("empty statement");
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

// The connection handle is shared, not owned, so only the statement pointer moves. The source
// keeps null, so its destructor finalizes nothing.
Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db)
    , m_statement(std::exchange(other.m_statement, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this guard a self-move would finalize the statement and then take back the pointer
    // it had just finalized.
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = other.m_db;
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

void Statement::check(int result) const
{
    if (result != SQLITE_OK) {
        throw Database::errorOf(result, sqlite3_errmsg(m_db));
    }
}

Statement& Statement::bindText(int index, std::string_view text)
{
    // A null pointer would bind NULL; an empty text must stay an empty text.
    const char* data = text.data() != nullptr ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the view need not outlive
    // the call. The 64-bit variant takes the size_t length without narrowing it.
    check(sqlite3_bind_text64(m_statement, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindInt64(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

Statement& Statement::bindDouble(int index, double value)
{
    check(sqlite3_bind_double(m_statement, index, value));
    return *this;
}

Statement& Statement::bindBlob(int index, const std::optional<std::string>& bytes)
{
    if (!bytes) {
        return bindNull(index);
    }
    if (bytes->empty()) {
        // A zero-length zeroblob stores a blob of length 0 rather than NULL, which columnBlob
        // reads back as an empty byte string.
        check(sqlite3_bind_zeroblob(m_statement, index, 0));
    }
    else {
        check(sqlite3_bind_blob64(m_statement, index, bytes->data(), bytes->size(), SQLITE_TRANSIENT));
    }
    return *this;
}

Statement& Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
    return *this;
}

bool Statement::step()
{
    // SQLITE_ROW and SQLITE_DONE are the only results that do not throw. Any other code, such as a
    // busy database or a constraint failure, becomes an exception.
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    throw Database::errorOf(result, sqlite3_errmsg(m_db));
}

void Statement::execute()
{
    if (step()) {
        throw DatabaseError("statement returned a row where none was expected");
    }
}

void Statement::reset()
{
    // The result repeats the last step's error, which step() has already thrown.
    sqlite3_reset(m_statement);
    // Clearing sets every parameter back to NULL, so a reused statement never carries values from
    // the previous run.
    sqlite3_clear_bindings(m_statement);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

std::string Statement::columnText(int column) const
{
    const auto* text = sqlite3_column_text(m_statement, column);
    if (text == nullptr) {
        return {};
    }
    // The byte count is read after sqlite3_column_text, so it measures the text in the form that
    // call produced.
    const int length = sqlite3_column_bytes(m_statement, column);
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)};
}

std::optional<std::string> Statement::columnBlob(int column) const
{
    // The type is checked first because sqlite3_column_blob gives a null pointer both for NULL and
    // for a zero-length blob.
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    const void* data = sqlite3_column_blob(m_statement, column);
    const int length = sqlite3_column_bytes(m_statement, column);
    // The type check has already ruled out NULL, so reaching this branch means a present value of
    // length 0, which reads as an empty byte string.
    if (data == nullptr || length <= 0) {
        return std::string{};
    }
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(length));
}

} // namespace postwick::stores
