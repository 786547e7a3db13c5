#include "core/stores/SchemaDump.h"

#include "core/stores/Database.h"
#include "core/stores/Statement.h"

namespace postwick::test {

using stores::Database;

namespace {

// Binds table to parameter 1 and reads the first columns of each row in step order, writing NULL
// as "-"; an unknown table gives an empty list.
std::vector<std::string> lines(const Database& db, std::string_view sql, std::string_view table, int columns)
{
    auto statement = db.prepare(sql);
    statement.bindText(1, table);
    std::vector<std::string> result;
    while (statement.step()) {
        std::string line;
        for (int i = 0; i < columns; ++i) {
            if (i > 0) {
                line += '|';
            }
            line += statement.isNull(i) ? "-" : statement.columnText(i);
        }
        result.push_back(std::move(line));
    }
    return result;
}

} // namespace

std::vector<std::string> tableInfo(const Database& db, std::string_view table)
{
    // Ordered by cid, so the lines follow column position and a column added out of order shows.
    return lines(db, R"(SELECT name, type, "notnull", dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid)", table,
                 5);
}

std::vector<std::string> indexInfo(const Database& db, std::string_view table)
{
    // Pairs each index of the table with its own xinfo rows, which include the row id entry as
    // well as the key columns; ordering by index name, then seqno, keeps the output stable.
    return lines(db,
                 R"(SELECT list.name, info.seqno, info.cid, info.name, info."desc", info.coll, info."key" )"
                 R"(FROM pragma_index_list(?1) AS list, pragma_index_xinfo(list.name) AS info )"
                 R"(ORDER BY list.name, info.seqno)",
                 table, 7);
}

} // namespace postwick::test
