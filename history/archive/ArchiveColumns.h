// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "history/archive/ArchiveRow.h"

namespace torvane {

// The archive's columns in the window's order. The enum names them for sorting and tests;
// kArchiveColumnTable below says everything else about each.
enum class ArchiveColumn {
    Received,
    RouterTime,
    Kind,
    Name,
    Action,
    Severity,
    Source,
    Destination,
    Router,
    Sid,
    AttackType,
    Withheld,
    Count,
    DuringBlock
};

// One column: where its value sits in ArchiveRow (exactly one of text, flag and number is
// set), how the alerts table stores it, and how the window heads it. The alerts table, its
// statements, the search, CSV, JSON and the headings all come from this table.
struct ArchiveColumnInfo {
    ArchiveColumn column;
    const char* name;                         // the SQL column, and its title in CSV and JSON
    const char* declaration;                  // its SQL type; a column added after 1 needs a DEFAULT
    int since;                                // the schema version that added it; steps never change once released
    const char* heading;                      // the language key of the window's heading
    std::string ArchiveRow::*text = nullptr;  // searched, written as it is
    bool ArchiveRow::*flag = nullptr;         // "yes"/"no" in CSV, true/false in JSON
    std::int64_t ArchiveRow::*number = nullptr;
    const char* sortBy = nullptr;  // what ORDER BY uses instead of name
};

inline constexpr char kSqlText[] = "TEXT NOT NULL";
inline constexpr char kSqlInteger[] = "INTEGER NOT NULL";
inline constexpr char kSqlIntegerOrZero[] = "INTEGER NOT NULL DEFAULT 0";

inline constexpr ArchiveColumnInfo kArchiveColumnTable[] = {
    {ArchiveColumn::Received, "received", kSqlText, 1, "HIS_Systime", &ArchiveRow::received, {}, {}, "received_unix"},
    {ArchiveColumn::RouterTime, "router_time", kSqlText, 1, "HIS_Routime", &ArchiveRow::routerTime},
    {ArchiveColumn::Kind, "kind", kSqlText, 1, "ARC_Kind", &ArchiveRow::kind},
    {ArchiveColumn::Name, "name", kSqlText, 1, "HIS_AVName", &ArchiveRow::name},
    {ArchiveColumn::Action, "action", kSqlText, 1, "HIS_Act", &ArchiveRow::action},
    {ArchiveColumn::Severity, "severity", kSqlText, 1, "HIS_Severity", &ArchiveRow::severity},
    {ArchiveColumn::Source, "source", kSqlText, 1, "HIS_Src", &ArchiveRow::source},
    {ArchiveColumn::Destination, "destination", kSqlText, 1, "HIS_Dst", &ArchiveRow::destination},
    {ArchiveColumn::Router, "router", kSqlText, 1, "ARC_Router", &ArchiveRow::router},
    {ArchiveColumn::Sid, "sid", kSqlText, 1, "HIS_SID", &ArchiveRow::sid},
    {ArchiveColumn::AttackType, "attack_type", kSqlText, 1, "HIS_AVType", &ArchiveRow::attackType},
    {ArchiveColumn::Withheld, "withheld", kSqlInteger, 1, "ARC_Withheld", {}, &ArchiveRow::withheld},
    {ArchiveColumn::Count, "count", kSqlInteger, 1, "ARC_Count", {}, {}, &ArchiveRow::count},
    {ArchiveColumn::DuringBlock, "during_block", kSqlIntegerOrZero, 3, "ARC_DuringBlock", {}, &ArchiveRow::duringBlock},
};
inline constexpr int kArchiveColumns = static_cast<int>(std::size(kArchiveColumnTable));

constexpr bool ColumnsInEnumOrder() {
    for (int i = 0; i < kArchiveColumns; ++i)
        if (static_cast<int>(kArchiveColumnTable[i].column) != i) return false;
    return true;
}
static_assert(ColumnsInEnumOrder(), "kArchiveColumnTable follows ArchiveColumn");

constexpr int NewestColumnVersion() {
    int newest = 1;
    for (const ArchiveColumnInfo& c : kArchiveColumnTable)
        newest = std::max(newest, c.since);
    return newest;
}

inline const ArchiveColumnInfo& ColumnInfo(ArchiveColumn column) {
    return kArchiveColumnTable[static_cast<int>(column)];
}

// The column's value as CSV and the text form show it: a flag is "yes" or "no".
std::string ColumnText(const ArchiveColumnInfo& column, const ArchiveRow& row);
// The column names joined by ", ", in the table's order.
std::string ColumnNameList();
// The SQL that the given schema version adds for its columns: the CREATE TABLE of version 1,
// an ALTER TABLE per column after it (empty when the version added none).
std::string ColumnsMigration(int version);

}  // namespace torvane
