#include "core/stores/Transaction.h"

#include "core/stores/Database.h"

namespace postwick::stores {

Transaction::Transaction(Database& database, Kind kind)
    : m_database(database)
{
    m_database.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE;" : "BEGIN TRANSACTION;");
}

Transaction::~Transaction()
{
    // SQLite may already have rolled back by itself (disk full, I/O error).
    if (m_open && m_database.inTransaction()) {
        try {
            m_database.exec("ROLLBACK;");
        }
        catch (...) { // NOLINT(bugprone-empty-catch): nothing more can be done in a destructor
        }
    }
}

void Transaction::commit()
{
    m_database.exec("COMMIT;");
    m_open = false;
}

} // namespace postwick::stores
