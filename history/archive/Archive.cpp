// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/Archive.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace torvane {

namespace {

// Each step takes the database from the version before it to its own; steps never change
// once released, so every older database walks the same path. A step adds the columns of its
// version (see kArchiveColumnTable) and then runs its entry here.
const char* const kOtherSteps[] = {
    // 1: the alerts, all in columns.
    "",
    // 2: what the window, the command and retention look up by.
    ("CREATE INDEX alerts_received ON alerts(received_unix);"
     "CREATE INDEX alerts_kind ON alerts(kind, received_unix);"
     "CREATE INDEX alerts_router ON alerts(router, received_unix)"),
    // 3: the during_block column only.
    "",
    // 4: the seen mark. Rows from before it count as seen: nobody is to be called for an
    // archive's past.
    ("ALTER TABLE alerts ADD COLUMN seen INTEGER NOT NULL DEFAULT 1;"
     "CREATE INDEX alerts_unseen ON alerts(id) WHERE seen = 0"),
    // 5: made by SearchIndexStep().
    "",
    // 6: made by SetRetentionStep().
    "",
    // 7: an index for each column the window sorts by, made by Archive::Open and
    // SortIndexStep() (those of a file with rows behind the writes). Each holds the rows the
    // writer moved in (unsorted = 0; all rows from before): a new row comes in unsorted and the
    // writer moves thousands in at a time while nothing waits, which rewrites a page of such an
    // index for many rows where a batch's own rows each rewrote one.
    ("ALTER TABLE alerts ADD COLUMN unsorted INTEGER NOT NULL DEFAULT 0;"
     "CREATE INDEX alerts_unsorted ON alerts(id) WHERE unsorted = 1"),
};
static_assert(std::size(kOtherSteps) <= kArchiveSchemaVersion);

// The text columns the search index holds, as they were when it was made: a text column added
// later needs a step that indexes it too.
constexpr const char* kIndexedColumns[] = {"received", "router_time", "kind",   "name", "action",     "severity",
                                           "source",   "destination", "router", "sid",  "attack_type"};

constexpr int TextColumns() {
    int n = 0;
    for (const ArchiveColumnInfo& c : kArchiveColumnTable)
        n += c.text != nullptr ? 1 : 0;
    return n;
}
static_assert(TextColumns() == std::size(kIndexedColumns), "a new text column needs a step that indexes it");

// The indexed columns of a row, each with the prefix ("new.", "old." or ""), comma separated.
std::string IndexedValues(const std::string& prefix) {
    std::string list;
    for (const char* name : kIndexedColumns)
        list += (list.empty() ? "" : ", ") + prefix + name;
    return list;
}

// The roll-up's key of a row: its hour as HourOf() rounds it, its local hour as the chart
// shows it, its kind and its sender.
std::string HourlyKey(const std::string& row) {
    const std::string unix = row + "received_unix";
    return unix + " - (" + unix + " % 3600 + 3600) % 3600, substr(" + row + "received, 1, 13), " + row + "kind, " +
           row + "router";
}

std::string HourlyMatch(const std::string& row) {
    const std::string unix = row + "received_unix";
    return "hour_unix = " + unix + " - (" + unix + " % 3600 + 3600) % 3600 AND hour = substr(" + row +
           "received, 1, 13) AND kind = " + row + "kind AND router = " + row + "router";
}

std::string SearchColumns() {
    std::string columns;
    for (const char* name : kIndexedColumns)
        columns += std::string(columns.empty() ? "" : ", ") + "s_" + name;
    return columns;
}

// The trigger statements that take a deleted or changed row out of the index and the roll-up.
std::string DropRowSql() {
    return "INSERT INTO alerts_search(alerts_search, rowid, " + SearchColumns() + ") SELECT 'delete', old.id, " +
           IndexedValues("old.") + " WHERE old.id <= (SELECT upto FROM alerts_indexed);";
}

std::string CountOutSql() {
    return "UPDATE alerts_hourly SET row_count = row_count - 1, alert_count = alert_count - old.count WHERE " +
           HourlyMatch("old.") + "; DELETE FROM alerts_hourly WHERE " + HourlyMatch("old.") + " AND row_count = 0;";
}

// The last id the index covers stays at or below the newest row's.
constexpr const char kLowerIndexedSql[] =
    " UPDATE alerts_indexed SET upto = (SELECT coalesce(max(id), 0) FROM alerts)"
    " WHERE upto > (SELECT coalesce(max(id), 0) FROM alerts);";

// Substring search through trigrams of every text column (rows only, no positions: a match is
// checked against the text itself, so the index only has to narrow), and alerts and rows per
// hour, kind and sender for the chart and the counts. The roll-up is kept in the writer's
// transaction (a batch's rows by the writer's counts of them, kRollUpBatchSql; retention's
// deletions by its own statements, TrimRows; other changes and deletions by triggers), so it
// never disagrees with the table; the existing rows go in here.
// The index costs several times what the row itself does, so a batch goes into the table only
// and the writer indexes rows in steps of its own while nothing waits (IndexStep): a flood is
// written at the table's speed and indexed behind it. alerts_indexed holds the last id the
// index covers, never above the newest row's (so a new row is always after it); a search
// checks the rows after it one by one. Segments merge sixteen at a time rather than four:
// each entry is written again half as often as the index grows.
std::string SearchIndexStep() {
    const std::string columns = SearchColumns();
    const std::string addRow = "INSERT INTO alerts_search(rowid, " + columns + ") SELECT new.id, " +
                               IndexedValues("new.") + " WHERE new.id <= (SELECT upto FROM alerts_indexed);";
    const std::string countIn = "INSERT INTO alerts_hourly VALUES(" + HourlyKey("new.") +
                                ", 1, new.count) ON CONFLICT DO UPDATE SET row_count = row_count + 1,"
                                " alert_count = alert_count + excluded.alert_count;";
    return "CREATE VIRTUAL TABLE alerts_search USING fts5(" + columns +
           ", content='', detail=none, columnsize=0, tokenize='trigram');"
           "CREATE TABLE alerts_indexed (upto INTEGER NOT NULL); INSERT INTO alerts_indexed VALUES(0);"
           "CREATE TABLE alerts_hourly ( hour_unix INTEGER NOT NULL, hour TEXT NOT NULL, kind TEXT NOT NULL,"
           " router TEXT NOT NULL, row_count INTEGER NOT NULL, alert_count INTEGER NOT NULL,"
           " PRIMARY KEY (hour_unix, hour, kind, router)) WITHOUT ROWID;"
           "CREATE TRIGGER alerts_deleted AFTER DELETE ON alerts BEGIN " +
           DropRowSql() + CountOutSql() + kLowerIndexedSql +
           " END;"
           "CREATE TRIGGER alerts_recounted AFTER UPDATE OF received_unix, received, kind, router, count ON alerts"
           " BEGIN " +
           CountOutSql() + countIn +
           " END;"
           "CREATE TRIGGER alerts_retexted AFTER UPDATE OF " +
           IndexedValues("") + " ON alerts BEGIN " + DropRowSql() + addRow +
           " END;"
           "INSERT INTO alerts_search(alerts_search, rank) VALUES('automerge', 16);"
           "INSERT INTO alerts_search(alerts_search, rank) VALUES('crisismerge', 64);"
           "INSERT INTO alerts_hourly SELECT " +
           HourlyKey("") + ", count(*), sum(count) FROM alerts GROUP BY 1, 2, 3, 4";
}

// Retention deletes thousands of rows at a time, and the per-row trigger made each of them a
// statement of its own in the index and two in the roll-up: it now raises trimming while it
// deletes, and takes the rows out of both itself with one statement each (TrimRows). A
// deletion by anything else still goes through the trigger. rebuild_through marks a run of the
// size cap that deletes so many of the rows that building the index again costs less than
// taking each out: their entries stay (a search checks every hit against the row, and these
// rows are gone) until the run ends and the index is emptied and built again.
std::string SetRetentionStep() {
    return "ALTER TABLE alerts_indexed ADD COLUMN trimming INTEGER NOT NULL DEFAULT 0;"
           "ALTER TABLE alerts_indexed ADD COLUMN rebuild_through INTEGER NOT NULL DEFAULT 0;"
           "DROP TRIGGER alerts_deleted;"
           "CREATE TRIGGER alerts_deleted AFTER DELETE ON alerts WHEN (SELECT trimming FROM alerts_indexed) = 0"
           " BEGIN " +
           DropRowSql() + CountOutSql() + kLowerIndexedSql + " END";
}

// The writer's statement that counts a batch's rows of one hour, kind and sender into the roll-up.
constexpr const char kRollUpBatchSql[] =
    "INSERT INTO alerts_hourly VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT DO UPDATE SET"
    " row_count = row_count + excluded.row_count, alert_count = alert_count + excluded.alert_count";

// A batch's rows and alerts of one roll-up row, counted as they go in: reading them back to
// group them cost a sixth of the batch's time.
struct HourlyCount {
    std::int64_t hourUnix;
    std::string hour;
    const std::string* kind;
    const std::string* router;
    std::int64_t rows, alerts;
};

// The first 13 characters of a received time, counted as SQLite's substr() counts them (the
// roll-up's key, which the triggers and the readers compute with it): a byte from 0xC0 up takes
// the continuation bytes after it, any other byte is one character, and a NUL ends the text.
std::string HourText(const std::string& received) {
    std::size_t end = 0;
    for (int characters = 0; characters < 13 && end < received.size() && received[end] != '\0'; ++characters) {
        if (static_cast<unsigned char>(received[end++]) < 0xC0) continue;
        while (end < received.size() && (static_cast<unsigned char>(received[end]) & 0xC0) == 0x80)
            ++end;
    }
    return received.substr(0, end);
}

void CountInto(std::vector<HourlyCount>& counts, const ArchiveRow& row) {
    const std::int64_t hourUnix = HourOf(row.receivedUnix);
    std::string hour = HourText(row.received);
    for (HourlyCount& c : counts) {
        if (c.hourUnix == hourUnix && c.hour == hour && *c.kind == row.kind && *c.router == row.router) {
            ++c.rows;
            c.alerts += row.count;
            return;
        }
    }
    counts.push_back({hourUnix, std::move(hour), &row.kind, &row.router, 1, row.count});
}

// The writer's statement that indexes the rows after the last indexed id, up to an id.
std::string IndexStepSql() {
    return "INSERT INTO alerts_search(rowid, " + SearchColumns() + ") SELECT id, " + IndexedValues("") +
           " FROM alerts WHERE id > (SELECT upto FROM alerts_indexed) AND id <= ?";
}

// CREATE INDEX takes the write lock for as long as it reads the whole table (seconds for
// millions of rows), so a file with more rows than this gets its sort indexes behind the
// writes, one in each step while nothing else is due.
constexpr std::int64_t kSortIndexAtOnceRows = 50000;

// The sort index that the file lacks and that comes first in the column table, "" for none.
std::string MissingSortIndex(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    std::string missing;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?", -1, &s,
                           nullptr) != SQLITE_OK)
        return missing;
    for (const ArchiveColumnInfo& c : kArchiveColumnTable) {
        const std::string name = SortIndexName(c.column);
        sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        const bool there = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) > 0;
        sqlite3_reset(s);
        if (!there) {
            missing = "CREATE INDEX " + name + " ON alerts(" + (c.sortBy != nullptr ? c.sortBy : c.name) +
                      ") WHERE unsorted = 0";
            break;
        }
    }
    sqlite3_finalize(s);
    return missing;
}

std::string MigrationStep(int version) {
    std::string sql = ColumnsMigration(version);
    const auto other = static_cast<std::size_t>(version - 1);
    const std::string step = version == kSearchIndexVersion    ? SearchIndexStep()
                             : version == kSetRetentionVersion ? SetRetentionStep()
                             : other < std::size(kOtherSteps)  ? kOtherSteps[other]
                                                               : "";
    if (!step.empty()) sql += (sql.empty() ? "" : ";") + step;
    return sql;
}

// A database that was never given a version reads as 0, so migration starts at the first step. A
// failed read gives -1, which MigrateArchive reports as an error.
int UserVersion(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

// Gives an empty string both for a bare file name and for an entry directly under the root;
// MakeDirectories takes that as nothing to create, which also ends its recursion.
std::string DirectoryOfPath(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Creates the folder and its missing parents, private to the user.
bool MakeDirectories(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (!MakeDirectories(DirectoryOfPath(dir))) return false;
    // EEXIST counts as success because another process may create the folder between the stat and
    // this call.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the text must stay alive and
// unchanged until the statement has been stepped. WriteBatch meets this by binding from rows that
// outlive the step. Parameter indexes start at 1.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

bool CountHour(sqlite3_stmt* upsert, const HourlyCount& count) {
    sqlite3_bind_int64(upsert, 1, count.hourUnix);
    BindText(upsert, 2, count.hour);
    BindText(upsert, 3, *count.kind);
    BindText(upsert, 4, *count.router);
    sqlite3_bind_int64(upsert, 5, count.rows);
    sqlite3_bind_int64(upsert, 6, count.alerts);
    const bool ok = sqlite3_step(upsert) == SQLITE_DONE;
    sqlite3_reset(upsert);
    return ok;
}

}  // namespace

std::string SortIndexName(ArchiveColumn column) {
    const ArchiveColumnInfo& c = ColumnInfo(column);
    return c.sortBy != nullptr ? std::string("alerts_received") : std::string("alerts_by_") + c.name;
}

bool MigrateArchive(sqlite3* db, int toVersion, std::string& error) {
    const int from = UserVersion(db);
    if (from < 0) {
        error = sqlite3_errmsg(db);
        return false;
    }
    if (from > kArchiveSchemaVersion) {
        error = "the archive was written by a newer version (schema " + std::to_string(from) + ")";
        return false;
    }
    for (int version = from + 1; version <= toVersion; ++version) {
        // A step and its version number commit together, so a crash leaves a whole version.
        const std::string sql =
            "BEGIN IMMEDIATE;" + MigrationStep(version) + ";PRAGMA user_version=" + std::to_string(version) + ";COMMIT";
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            error = message != nullptr ? message : sqlite3_errmsg(db);
            sqlite3_free(message);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    return true;
}

std::string ArchivePathIn(const std::string& stateHome) {
    return stateHome + "/torvane-alert/archive/" + kArchiveFileName;
}

Archive::~Archive() {
    Close();
}

void Archive::Close() {
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_fold);
    sqlite3_finalize(m_indexStep);
    sqlite3_finalize(m_rollUp);
    m_insert = m_fold = m_indexStep = m_rollUp = nullptr;
    for (const auto& [sql, statement] : m_prepared)
        sqlite3_finalize(statement);
    m_prepared.clear();
    if (m_db != nullptr) sqlite3_close(m_db);
    m_db = nullptr;
}

// Reads the connection's latest error, so it must run before a ROLLBACK or Close. The handle is
// null after a failed open only when SQLite could not allocate it.
bool Archive::Fail(const char* what) {
    m_error = std::string(what) + ": " + (m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory");
    return false;
}

sqlite3_stmt* Archive::Prepared(std::string_view sql) {
    if (const auto kept = m_prepared.find(sql); kept != m_prepared.end()) return kept->second;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           &tail) != SQLITE_OK) {
        // Not kept: the same text may prepare once the schema has what it names.
        sqlite3_finalize(statement);
        return nullptr;
    }
    const std::string_view rest = sql.substr(static_cast<std::size_t>(tail - sql.data()));
    if (rest.find_first_not_of(" \t\n;") != std::string_view::npos) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    m_prepared.emplace(sql, statement);
    return statement;
}

bool Archive::Exec(std::string_view sql) {
    sqlite3_stmt* s = Prepared(sql);
    if (s == nullptr) return sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // A pragma such as incremental_vacuum gives a row for each step of its work.
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

// What the steps know of a database, as they know it before its first step.
void Archive::ForgetSteps() {
    m_lastId = 0;
    m_rowsTrimmed = 0;
    m_deadRows = 0;
    m_trimThrough = 0;
    m_rebuilds = m_reindexing = false;
    m_catchingUp = m_mayHaveFreePages = true;
    m_mergePagesLeft = 0;
    m_measuredChanges = -1;
}

bool Archive::Open(const std::string& path) {
    Close();
    ForgetSteps();
    if (!MakeDirectories(DirectoryOfPath(path))) {
        m_error = "cannot make the folder of " + path;
        return false;
    }
    const mode_t oldMask = ::umask(077);
    const int rc = sqlite3_open_v2(
        path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    ::umask(oldMask);
    if (rc != SQLITE_OK) {
        Fail("cannot open the archive");
        Close();
        return false;
    }
    sqlite3_busy_timeout(m_db, 2000);
    // Freed pages go back to the file system in retention steps; this only takes effect on a
    // new database, before its first table.
    if (!Exec("PRAGMA auto_vacuum=INCREMENTAL") || !Exec("PRAGMA journal_mode=WAL") ||
        !Exec("PRAGMA synchronous=NORMAL")) {
        Fail("cannot set up the archive");
        Close();
        return false;
    }
    // A database made before the first table had this setting gives nothing back.
    m_incrementalVacuum = Scalar("PRAGMA auto_vacuum") == 2;
    m_mergeSearch = false;
    if (!MigrateArchive(m_db, kArchiveSchemaVersion, m_error)) {
        m_error = "cannot bring the archive up to date: " + m_error;
        Close();
        return false;
    }
    m_mergeSearch = SchemaVersion() >= kSearchIndexVersion;
    // A rebuild run that an exit cut short goes on.
    m_trimThrough = Scalar("SELECT rebuild_through FROM alerts_indexed");
    m_rebuilds = m_trimThrough > 0;
    m_sortIndexesDue = m_sortIndexesMade = SchemaVersion() >= kSortIndexVersion;
    while (LiveRows() <= kSortIndexAtOnceRows && SortIndexStep()) {
    }
    const bool sorts = SchemaVersion() >= kSortIndexVersion;
    std::string insert = "INSERT INTO alerts(received_unix, " + ColumnNameList() +
                         (sorts ? ", seen, unsorted" : ", seen") + ") VALUES(?,?";
    for (int i = 0; i < kArchiveColumns; ++i)
        insert += ",?";
    if (sorts) insert += ",1";
    if (sqlite3_prepare_v3(m_db, (insert + ")").c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v3(m_db, "UPDATE alerts SET count = count + ? WHERE id = ?", -1, SQLITE_PREPARE_PERSISTENT,
                           &m_fold, nullptr) != SQLITE_OK ||
        (m_mergeSearch && sqlite3_prepare_v3(m_db, IndexStepSql().c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_indexStep,
                                             nullptr) != SQLITE_OK) ||
        (m_mergeSearch &&
         sqlite3_prepare_v3(m_db, kRollUpBatchSql, -1, SQLITE_PREPARE_PERSISTENT, &m_rollUp, nullptr) != SQLITE_OK)) {
        Fail("cannot prepare the archive's statements");
        Close();
        return false;
    }
    return true;
}

int Archive::SchemaVersion() const {
    return m_db != nullptr ? UserVersion(m_db) : -1;
}

bool Archive::Step(sqlite3_stmt* statement, std::int64_t a, std::int64_t b) {
    sqlite3_bind_int64(statement, 1, a);
    if (sqlite3_bind_parameter_count(statement) >= 2) sqlite3_bind_int64(statement, 2, b);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return ok;
}

bool Archive::WriteBatch(const std::vector<ArchiveRow>& rows, std::vector<std::int64_t>* ids) {
    if (m_db == nullptr) return false;
    if (rows.empty()) return true;
    if (!Exec("BEGIN IMMEDIATE")) return Fail("cannot write the archive");
    const std::int64_t lastIdBefore = m_lastId;
    // The batch's new rows go into the roll-up with a statement per hour, kind and sender, not
    // a trigger's per row; a fold waits until then, as the triggers count a change of a row
    // they hold.
    std::vector<HourlyCount> hours;
    std::vector<std::pair<std::int64_t, std::int64_t>> folds;  // row id, count to add
    bool ok = true;
    for (const ArchiveRow& row : rows) {
        const bool marks = row.mark != SeenMark::None;
        const bool folded = !marks && row.foldIntoPrevious && m_lastId != 0;
        if (marks) {
            ok = MarkSeen(row);
        } else if (folded) {
            if (folds.empty() || folds.back().first != m_lastId) folds.emplace_back(m_lastId, 0);
            folds.back().second += row.count;
        } else {
            ok = Insert(row);
            if (ok && m_rollUp != nullptr) CountInto(hours, row);
        }
        if (!ok) break;
        if (ids != nullptr) ids->push_back(marks || folded ? 0 : m_lastId);
    }
    for (std::size_t i = 0; ok && i < hours.size(); ++i)
        ok = CountHour(m_rollUp, hours[i]);
    for (std::size_t i = 0; ok && i < folds.size(); ++i)
        ok = Step(m_fold, folds[i].second, folds[i].first);
    if (ok && Exec("COMMIT")) return true;
    Fail("cannot write the archive");
    Exec("ROLLBACK");
    m_lastId = lastIdBefore;
    return false;
}

bool Archive::Insert(const ArchiveRow& row) {
    sqlite3_stmt* s = m_insert;
    sqlite3_bind_int64(s, 1, row.receivedUnix);
    int index = 2;
    for (const ArchiveColumnInfo& c : kArchiveColumnTable) {
        if (c.text != nullptr)
            BindText(s, index++, row.*c.text);
        else if (c.flag != nullptr)
            sqlite3_bind_int(s, index++, row.*c.flag ? 1 : 0);
        else
            sqlite3_bind_int64(s, index++, row.*c.number);
    }
    sqlite3_bind_int(s, index, row.seen ? 1 : 0);
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    if (ok) m_lastId = sqlite3_last_insert_rowid(m_db);
    return ok;
}

bool Archive::MarkSeen(const ArchiveRow& mark) {
    const char* sql = mark.mark == SeenMark::Row ? "UPDATE alerts SET seen = 1 WHERE id = ? AND seen = 0"
                      : mark.mark == SeenMark::All
                          ? "UPDATE alerts SET seen = 1 WHERE seen = 0"
                          : "UPDATE alerts SET seen = 1 WHERE id = (SELECT max(id) FROM alerts WHERE seen = 0"
                            " AND kind = ? AND received = ? AND name = ? AND source = ? AND destination = ?)";
    sqlite3_stmt* s = Prepared(sql);
    if (s == nullptr) return false;
    if (mark.mark == SeenMark::Row) sqlite3_bind_int64(s, 1, mark.id);
    if (mark.mark == SeenMark::Alike) {
        int index = 1;
        for (const std::string* text : {&mark.kind, &mark.received, &mark.name, &mark.source, &mark.destination})
            BindText(s, index++, *text);
    }
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    // The texts bound are the mark's, which goes.
    sqlite3_clear_bindings(s);
    return ok;
}

std::int64_t Archive::UnseenCount() {
    return m_db != nullptr ? Scalar("SELECT count(*) FROM alerts WHERE seen = 0") : -1;
}

// Runs one statement with up to two integer parameters; the first result column of its
// first row, or 0.
std::int64_t Archive::Scalar(std::string_view sql, std::int64_t a, std::int64_t b) {
    sqlite3_stmt* s = Prepared(sql);
    if (s == nullptr) return 0;
    const int parameters = sqlite3_bind_parameter_count(s);
    if (parameters >= 1) sqlite3_bind_int64(s, 1, a);
    if (parameters >= 2) sqlite3_bind_int64(s, 2, b);
    const std::int64_t result = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    // Reset at once: a kept statement left on a row would hold its read of the database.
    sqlite3_reset(s);
    return result;
}

// The rows, from the id range: two index lookups, and a gap only makes it more.
std::int64_t Archive::LiveRows() {
    return Scalar("SELECT coalesce((SELECT max(id) FROM alerts) - (SELECT min(id) FROM alerts) + 1, 0)");
}

std::int64_t Archive::Run(std::string_view sql, std::int64_t a, std::int64_t b) {
    sqlite3_stmt* s = Prepared(sql);
    if (s == nullptr) return -1;
    const int parameters = sqlite3_bind_parameter_count(s);
    if (parameters >= 1) sqlite3_bind_int64(s, 1, a);
    if (parameters >= 2) sqlite3_bind_int64(s, 2, b);
    const std::int64_t changed = sqlite3_step(s) == SQLITE_DONE ? sqlite3_changes(m_db) : -1;
    sqlite3_reset(s);
    return changed;
}

// The trigger would take each row out of the index and the roll-up with statements of its
// own; here one statement does each for the whole slice, and the trigger stands aside. Rows
// up to rebuild_through keep their entries for the rebuild that ends their run.
std::int64_t Archive::TrimRows(const std::string& rows, std::int64_t a, std::int64_t b) {
    if (!Exec("BEGIN IMMEDIATE")) return 0;
    const std::string where = " FROM alerts WHERE (" + rows + ")";
    const std::int64_t unindexed =
        Run("INSERT INTO alerts_search(alerts_search, rowid, " + SearchColumns() + ") SELECT 'delete', id, " +
                IndexedValues("") + where +
                " AND id <= (SELECT upto FROM alerts_indexed) AND id > (SELECT rebuild_through FROM alerts_indexed)",
            a, b);
    const bool ok =
        unindexed >= 0 && Run("UPDATE alerts_indexed SET trimming = 1") == 1 &&
        Run("UPDATE alerts_hourly SET row_count = row_count - gone.rows, alert_count = alert_count - gone.alerts"
            " FROM (SELECT received_unix - (received_unix % 3600 + 3600) % 3600 AS h, substr(received, 1, 13) AS t,"
            " kind AS k, router AS r, count(*) AS rows, sum(count) AS alerts" +
                where +
                " GROUP BY 1, 2, 3, 4) AS gone WHERE alerts_hourly.hour_unix = gone.h"
                " AND alerts_hourly.hour = gone.t AND alerts_hourly.kind = gone.k AND alerts_hourly.router = gone.r",
            a, b) >= 0 &&
        Run("DELETE FROM alerts_hourly WHERE row_count = 0") >= 0;
    const std::int64_t deleted = ok ? Run("DELETE" + where, a, b) : -1;
    // The slice that deletes the last row of a rebuild run empties the index in the same
    // transaction: no new row can take the id of a row whose entries are still there.
    const bool rebuilt = m_rebuilds && deleted >= 0 && RunIsOver();
    if (deleted >= 0 && (!rebuilt || EmptyIndex()) && Exec("UPDATE alerts_indexed SET trimming = 0") &&
        Exec(kLowerIndexedSql) && Exec("COMMIT")) {
        m_rowsTrimmed += deleted;
        m_deadRows += unindexed;
        if (rebuilt) {
            m_trimThrough = 0;
            m_rebuilds = false;
            m_reindexing = true;
        }
        return deleted;
    }
    Exec("ROLLBACK");
    return 0;
}

// How many of the oldest rows to delete so that the live pages fit capBytes, at the bytes per
// row the archive has now. The row count is taken from the id range: it costs two index
// lookups, and a gap only makes the estimate delete fewer rows, never more.
std::int64_t Archive::RowsOverCap(std::int64_t capBytes) {
    const std::int64_t live = Scalar(
        "SELECT (page_count - freelist_count) * page_size FROM pragma_page_count, pragma_freelist_count,"
        " pragma_page_size");
    if (live <= capBytes) return 0;
    // A run aims a sixty-fourth below the cap, so that the next batches fit without runs of
    // their own (each a transaction, a merge's share and a vacuum).
    const std::int64_t rows = LiveRows();
    const std::int64_t target = capBytes - capBytes / 64;
    const auto fitting =
        static_cast<std::int64_t>(static_cast<double>(rows) * static_cast<double>(target) / static_cast<double>(live));
    return std::max(rows - std::max(fitting, kKeptRows), std::int64_t{0});
}

// The rows the index lacks, and whether they are worth a step now: a transaction of its own
// for each row that comes (at a few alerts a second, each one) costs several times what the
// row's own does, so rows wait until kIndexBehindRows of them do, unless the index is being
// caught up (the first steps after Open, a rebuild). Rows that a rebuild run is about to
// delete are not worth indexing.
bool Archive::IndexDue() {
    // One read: 0 while a rebuild run has rows to delete before the index.
    const std::int64_t behind = Scalar(
        "SELECT CASE WHEN upto < ?1 THEN 0 ELSE (SELECT coalesce(max(id), 0) FROM alerts) - upto END"
        " FROM alerts_indexed",
        m_rebuilds ? m_trimThrough : 0);
    if (behind <= 0) {
        m_catchingUp = m_reindexing = false;
        return false;
    }
    return m_catchingUp || m_reindexing || behind >= kIndexBehindRows;
}

bool Archive::IndexStep() {
    // Looked at outside a transaction first: a step with nothing due writes nothing.
    if (m_indexStep == nullptr || !IndexDue()) return false;
    if (!Exec("BEGIN IMMEDIATE")) return false;
    const std::int64_t upto = Scalar("SELECT upto FROM alerts_indexed");
    const std::int64_t newest = Scalar("SELECT coalesce(max(id), 0) FROM alerts");
    const std::int64_t to = std::min(newest, upto + kIndexStepRows);
    bool ok = to > upto && !(m_rebuilds && upto < m_trimThrough);
    if (ok) {
        sqlite3_bind_int64(m_indexStep, 1, to);
        ok = sqlite3_step(m_indexStep) == SQLITE_DONE;
        sqlite3_reset(m_indexStep);
    }
    ok = ok && Scalar("UPDATE alerts_indexed SET upto = ? RETURNING upto", to) == to;
    // A step that fails (a full disk) ends the run instead of spinning.
    if (ok && Exec("COMMIT")) {
        // Merges of the index's segments free pages.
        m_mayHaveFreePages = true;
        return true;
    }
    Exec("ROLLBACK");
    m_reindexing = false;
    return false;
}

bool Archive::RunIsOver() {
    return Scalar("SELECT count(*) FROM (SELECT 1 FROM alerts WHERE id <= ? LIMIT 1)", m_trimThrough) == 0;
}

// Every row left is after the last id the empty index covers.
bool Archive::EmptyIndex() {
    return Exec("INSERT INTO alerts_search(alerts_search) VALUES('delete-all')") &&
           Exec(
               "UPDATE alerts_indexed SET rebuild_through = 0,"
               " upto = min(upto, (SELECT coalesce(min(id) - 1, 0) FROM alerts))");
}

// One slice of the run: the oldest rows up to its last id, at most kMaxTrimRows of them.
bool Archive::ContinueRun() {
    const std::int64_t sliceEnd =
        Scalar("SELECT coalesce((SELECT id FROM alerts WHERE id <= ?1 ORDER BY id LIMIT 1 OFFSET ?2), ?1)",
               m_trimThrough, kMaxTrimRows - 1);
    const std::int64_t deleted = TrimRows("id <= ?1", sliceEnd);
    if (!m_rebuilds && RunIsOver()) m_trimThrough = 0;
    // A slice that deletes nothing (a full disk) ends the step instead of spinning; the run
    // goes on with the next.
    return deleted > 0;
}

// Deleted rows leave marks in the index beside their entries until a merge takes both out,
// and a stream of writes keeps merges from ever reaching the oldest entries: the file would
// not shrink, and the size cap, which measures it, would go on deleting rows that fit. Once
// the index holds as many deleted rows as a quarter of the live ones, it is merged whole, a
// slice at a time, before anything is measured. The slices stop after as many pages as the
// index had: writes meanwhile add segments that could keep it merging for ever.
bool Archive::MergeStep() {
    const std::int64_t changesBefore = sqlite3_total_changes64(m_db);
    Run("INSERT INTO alerts_search(alerts_search, rank) VALUES('merge', ?1)", -kMergePages);
    m_mergePagesLeft -= kMergePages;
    if (sqlite3_total_changes64(m_db) - changesBefore < 2 || m_mergePagesLeft <= 0) {
        m_mergePagesLeft = 0;
        m_deadRows = 0;
    }
    return true;
}

bool Archive::CapStep(int maxMegabytes) {
    if (m_trimThrough > 0) return ContinueRun();
    if (m_mergePagesLeft > 0) return MergeStep();
    if (m_mergeSearch && m_deadRows > 0 && m_deadRows * 4 >= LiveRows()) {
        m_mergePagesLeft = std::max<std::int64_t>(Scalar("SELECT count(*) FROM alerts_search_data"), 1);
        return MergeStep();
    }
    // While the index is built again its pages are not all there to measure.
    if (maxMegabytes <= 0 || m_reindexing) return false;
    // The live pages change only with rows: a step after nothing changed has nothing to measure.
    const std::int64_t changes = sqlite3_total_changes64(m_db);
    if (changes == m_measuredChanges && maxMegabytes == m_measuredCap) return false;
    const std::int64_t excess = RowsOverCap(static_cast<std::int64_t>(maxMegabytes) * 1024 * 1024);
    if (excess == 0) {
        m_measuredChanges = changes;
        m_measuredCap = maxMegabytes;
        return false;
    }
    // The run is measured once: what it deletes cannot shrink the index's pages until its end.
    // It ends at the excess-th oldest row, and before the newest kKeptRows whatever the
    // estimate (gaps in the ids make it larger than the rows are).
    const std::int64_t through = Scalar(
        "SELECT min(coalesce((SELECT id FROM alerts ORDER BY id LIMIT 1 OFFSET ?1), 9223372036854775807),"
        " coalesce((SELECT id FROM alerts ORDER BY id DESC LIMIT 1 OFFSET ?2), 0))",
        excess - 1, kKeptRows);
    if (through <= 0) return false;
    // Taking a row out of the index costs about what putting one in does: when the run deletes
    // more rows than it keeps, the index is built again from the rows kept instead, unless
    // emptying it would hold the writer for more than about a second.
    m_rebuilds = m_mergeSearch && excess >= LiveRows() - excess &&
                 Scalar("SELECT count(*) FROM alerts_search_data") <= kRebuildPages &&
                 Run("UPDATE alerts_indexed SET rebuild_through = ?", through) == 1;
    m_trimThrough = through;
    return ContinueRun();
}

// Like the search index, the sort indexes take new rows once kIndexBehindRows of them wait: a
// page reads the few outside them one by one.
bool Archive::SortStep() {
    if (!m_sortIndexesMade || Scalar("SELECT count(*) FROM (SELECT 1 FROM alerts WHERE unsorted = 1 LIMIT ?)",
                                     kIndexBehindRows) < kIndexBehindRows)
        return false;
    const std::string sql =
        "UPDATE alerts SET unsorted = 0 WHERE id IN (SELECT id FROM alerts WHERE unsorted = 1 ORDER BY id LIMIT " +
        std::to_string(kIndexStepRows) + ")";
    const bool ok = Exec(sql.c_str());
    return ok && sqlite3_changes(m_db) > 0;
}

bool Archive::SortIndexStep() {
    if (!m_sortIndexesDue) return false;
    const std::string missing = MissingSortIndex(m_db);
    m_sortIndexesDue = !missing.empty() && Exec(missing.c_str());
    return m_sortIndexesDue;
}

bool Archive::TrimStep(const ArchiveRetention& retention, std::int64_t nowUnix) {
    if (m_db == nullptr) return false;
    bool due = false;
    if (retention.days > 0) {
        const std::int64_t cutoff = nowUnix - static_cast<std::int64_t>(retention.days) * 86400;
        // A step that deletes nothing (a full disk) ends the run instead of spinning.
        due = Scalar("SELECT count(*) FROM (SELECT 1 FROM alerts WHERE received_unix < ? LIMIT 1)", cutoff) > 0 &&
              TrimRows("id IN (SELECT id FROM alerts WHERE received_unix < ?1 ORDER BY received_unix, id LIMIT ?2)",
                       cutoff, kRetentionStep) > 0;
    }
    if (!due) due = CapStep(retention.maxMegabytes);
    // The cap measures again once the index is whole.
    const bool reindexing = m_reindexing;
    due = IndexStep() || reindexing || due;
    due = SortStep() || due;
    // Last: it holds the writes longest.
    if (!due) due = SortIndexStep();
    // Pages are freed by what deletes rows or merges the index, not by a batch (which only
    // adds), so the free pages are counted after those only.
    if (m_incrementalVacuum && (m_mayHaveFreePages || due)) {
        // More is due only while a step gives pages back: a full disk must not spin here.
        // The vacuum takes the write lock even with no page to give back.
        const std::int64_t freeBefore = Scalar("PRAGMA freelist_count");
        if (freeBefore > 0) {
            Exec("PRAGMA incremental_vacuum(256)");
            const std::int64_t freeAfter = Scalar("PRAGMA freelist_count");
            due = due || (freeAfter > 0 && freeAfter < freeBefore);
        }
        m_mayHaveFreePages = freeBefore > 0;
    }
    return due;
}

}  // namespace torvane
