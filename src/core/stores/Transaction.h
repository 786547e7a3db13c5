#pragma once

namespace postwick::stores {

class Database;

// BEGIN on construction; ROLLBACK on destruction unless commit() succeeded.
class Transaction final {
public:
    explicit Transaction(Database& database);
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
