#pragma once

namespace postwick::stores {

class Database;

// BEGIN on construction; ROLLBACK on destruction unless commit() succeeded.
class Transaction final {
public:
    // Immediate takes the write lock at once, so what the transaction reads first is still
    // current when it writes (another connection may write in between otherwise).
    enum class Kind { Deferred, Immediate };

    explicit Transaction(Database& database, Kind kind = Kind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DatabaseError; the destructor then rolls back what is left.
    void commit();

private:
    Database& m_database;
    bool m_open = true;
};

} // namespace postwick::stores
