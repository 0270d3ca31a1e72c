// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/ArchiveColumns.h"

namespace torvane {

// Turns the column table into text: a cell's value through whichever member pointer is set, the
// list of names, and the schema SQL of one version. The lists and the SQL come out in the table's
// order.
std::string ColumnText(const ArchiveColumnInfo& column, const ArchiveRow& row) {
    if (column.text != nullptr) return row.*column.text;
    if (column.flag != nullptr) return row.*column.flag ? "yes" : "no";
    return std::to_string(row.*column.number);
}

std::string ColumnNameList() {
    std::string list;
    for (const ArchiveColumnInfo& c : kArchiveColumnTable)
        list += (list.empty() ? "" : ", ") + std::string(c.name);
    return list;
}

std::string ColumnsMigration(int version) {
    std::string sql;
    if (version == 1) {
        // The keys come first: the row id and the instant that sorts and trims by.
        sql = "CREATE TABLE alerts ( id INTEGER PRIMARY KEY, received_unix INTEGER NOT NULL";
        for (const ArchiveColumnInfo& c : kArchiveColumnTable)
            if (c.since == 1) sql += std::string(", ") + c.name + " " + c.declaration;
        return sql + ")";
    }
    // Version 3 gives the single ALTER TABLE for during_block; several columns of one version are
    // joined by ";", so the result can hold more than one statement.
    for (const ArchiveColumnInfo& c : kArchiveColumnTable)
        if (c.since == version)
            sql +=
                std::string(sql.empty() ? "" : ";") + "ALTER TABLE alerts ADD COLUMN " + c.name + " " + c.declaration;
    return sql;
}

}  // namespace torvane
