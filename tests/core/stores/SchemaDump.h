#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace postwick::stores {
class Database;
}

namespace postwick::test {

// The stored layout of a table, one text per line, to compare with what older files hold.
// Columns from PRAGMA table_info: "name|type|notnull|default|pk", "-" for no default.
[[nodiscard]] std::vector<std::string> tableInfo(const stores::Database& db, std::string_view table);
// Every index of the table from PRAGMA index_list and index_xinfo, by index name:
// "index|seqno|cid|column|desc|collation|key", "-" for the row id.
[[nodiscard]] std::vector<std::string> indexInfo(const stores::Database& db, std::string_view table);

} // namespace postwick::test
