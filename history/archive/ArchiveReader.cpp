// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/ArchiveReader.h"

#include <sqlite3.h>

#include "history/archive/Archive.h"

namespace torvane {

namespace {

// What a page is ordered by: the column, or what stands in for it (the instant for the text time).
std::string SortExpression(ArchiveColumn column) {
    const ArchiveColumnInfo& by = ColumnInfo(column);
    return by.sortBy != nullptr ? by.sortBy : by.name;
}

// The table's columns as ReadColumns() reads them, then (after a comma) the sort value.
std::string SelectSql() {
    return "SELECT id, received_unix, " + ColumnNameList() + ", ";
}

// The WHERE clause is made of fixed pieces only; every value is bound in Bind().
struct Where {
    std::string sql;
    std::vector<std::string> texts;
    std::vector<std::int64_t> numbers;  // bound before the texts
};

// Matched with instr() on lower(): LIKE's ASCII-only case folding, with no pattern characters
// to escape and no limit on the length (SQLite refuses LIKE patterns over 50,000 bytes).
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

Where MakeWhere(const ArchiveFilter& f) {
    Where w;
    std::vector<std::string> parts;
    if (f.sinceUnix) {
        parts.push_back("received_unix >= ?");
        w.numbers.push_back(*f.sinceUnix);
    }
    if (f.untilUnix) {
        parts.push_back("received_unix < ?");
        w.numbers.push_back(*f.untilUnix);
    }
    if (!f.kinds.empty()) {
        std::string in = "kind IN (";
        for (std::size_t i = 0; i < f.kinds.size(); ++i) {
            in += i == 0 ? "?" : ",?";
            w.texts.push_back(f.kinds[i]);
        }
        parts.push_back(in + ")");
    }
    if (!f.router.empty()) {
        parts.push_back("router = ?");
        w.texts.push_back(f.router);
    }
    if (!f.search.empty()) {
        std::string any;
        for (const ArchiveColumnInfo& c : kArchiveColumnTable) {
            if (c.text == nullptr) continue;
            any += std::string(any.empty() ? "(" : " OR ") + "instr(lower(" + c.name + "), ?) > 0";
            w.texts.push_back(LowerAscii(f.search));
        }
        parts.push_back(any + ")");
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
        w.sql += (i == 0 ? " WHERE " : " AND ") + parts[i];
    return w;
}

// The order of a page and where a page after a key starts: after the last row's sort value,
// or at it with a greater id (a lesser one going down), so ties neither repeat nor go missing.
// On an indexed column (the time) a page starts inside the index; on another the matching rows
// are read once a page, never the pages before.
struct Keyset {
    std::string where;
    std::string order;
};

Keyset MakeKeyset(ArchiveSort sort) {
    const std::string column = SortExpression(sort.column);
    const std::string order = sort.descending ? " DESC" : " ASC";
    return {"(" + column + ", id)" + (sort.descending ? " < " : " > ") + "(?, ?)",
            " ORDER BY " + column + order + ", id" + order};
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int Bind(sqlite3_stmt* s, const Where& w) {
    int index = 1;
    for (const std::int64_t n : w.numbers)
        sqlite3_bind_int64(s, index++, n);
    for (const std::string& t : w.texts)
        BindText(s, index++, t);
    return index;
}

std::string Text(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : "";
}

// The table's columns from the third result column on, as SelectSql() lists them.
void ReadColumns(sqlite3_stmt* s, ArchiveRow& row) {
    int index = 2;
    for (const ArchiveColumnInfo& c : kArchiveColumnTable) {
        if (c.text != nullptr)
            row.*c.text = Text(s, index);
        else if (c.flag != nullptr)
            row.*c.flag = sqlite3_column_int(s, index) != 0;
        else
            row.*c.number = sqlite3_column_int64(s, index);
        ++index;
    }
}

}  // namespace

ArchiveReader::~ArchiveReader() {
    if (m_db != nullptr) sqlite3_close(m_db);
}

bool ArchiveReader::Open(const std::string& path) {
    if (m_db != nullptr) sqlite3_close(m_db);
    m_error.clear();
    m_db = nullptr;
    NoteQuery();
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        m_error = std::string("cannot open the archive ") + path + ": " + sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, 2000);
    sqlite3_stmt* s = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    const std::string why = sqlite3_errmsg(m_db);
    sqlite3_finalize(s);
    if (version < 1 || version > kArchiveSchemaVersion) {
        m_error = version < 0 ? "cannot read the archive " + path + ": " + why
                              : "the archive " + path + " has a schema this version does not read (" +
                                    std::to_string(version) + ")";
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

ArchivePage ArchiveReader::Page(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after,
                                int limit) {
    ArchivePage page;
    if (m_db == nullptr) return page;
    NoteQuery();
    const Where w = MakeWhere(filter);
    const Keyset k = MakeKeyset(sort);
    // The sort value is read back as the last column: the key of the next page.
    std::string sql = SelectSql() + SortExpression(sort.column) + " FROM alerts" + w.sql;
    if (after) sql += (w.sql.empty() ? " WHERE " : " AND ") + k.where;
    sql += k.order + " LIMIT ?";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        m_error = sqlite3_errmsg(m_db);
        return page;
    }
    int next = Bind(s, w);
    if (after) {
        if (const auto* number = std::get_if<std::int64_t>(&after->value))
            sqlite3_bind_int64(s, next++, *number);
        else
            BindText(s, next++, std::get<std::string>(after->value));
        sqlite3_bind_int64(s, next++, after->id);
    }
    sqlite3_bind_int(s, next, limit);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        ArchiveRow r;
        r.id = sqlite3_column_int64(s, 0);
        r.receivedUnix = sqlite3_column_int64(s, 1);
        ReadColumns(s, r);
        constexpr int kSortValue = 2 + kArchiveColumns;
        ArchiveKey key{std::int64_t{0}, r.id};
        if (sqlite3_column_type(s, kSortValue) == SQLITE_INTEGER)
            key.value = sqlite3_column_int64(s, kSortValue);
        else
            key.value = Text(s, kSortValue);
        page.last = std::move(key);
        page.rows.push_back(std::move(r));
    }
    if (step != SQLITE_DONE) m_error = sqlite3_errmsg(m_db);
    sqlite3_finalize(s);
    return page;
}

bool ArchiveReader::ForEach(const ArchiveFilter& filter, ArchiveSort sort, int pageRows,
                            const std::function<bool(const ArchiveRow&)>& each) {
    std::optional<ArchiveKey> after;
    for (;;) {
        ArchivePage page = Page(filter, sort, after, pageRows);
        for (const ArchiveRow& row : page.rows)
            if (!each(row)) return false;
        if (!m_error.empty()) return false;
        if (static_cast<int>(page.rows.size()) < pageRows) return true;
        after = std::move(page.last);
    }
}

std::atomic<std::thread::id>& ArchiveReader::WatchedThread() {
    static std::atomic<std::thread::id> thread{};
    return thread;
}

std::atomic<int>& ArchiveReader::WatchedQueries() {
    static std::atomic<int> queries{0};
    return queries;
}

void ArchiveReader::NoteQuery() {
    if (std::this_thread::get_id() == WatchedThread().load()) ++WatchedQueries();
}

std::int64_t ArchiveReader::Count(const ArchiveFilter& filter) {
    if (m_db == nullptr) return 0;
    NoteQuery();
    const Where w = MakeWhere(filter);
    sqlite3_stmt* s = nullptr;
    std::int64_t n = 0;
    int step = SQLITE_ERROR;
    if (sqlite3_prepare_v2(m_db, ("SELECT count(*) FROM alerts" + w.sql).c_str(), -1, &s, nullptr) == SQLITE_OK) {
        Bind(s, w);
        step = sqlite3_step(s);
        if (step == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
    }
    if (step != SQLITE_ROW) m_error = sqlite3_errmsg(m_db);
    sqlite3_finalize(s);
    return n;
}

std::vector<ArchiveBucket> ArchiveReader::Buckets(const ArchiveFilter& filter, bool hourly) {
    std::vector<ArchiveBucket> buckets;
    if (m_db == nullptr) return buckets;
    NoteQuery();
    const Where w = MakeWhere(filter);
    const std::string sql = std::string("SELECT substr(received, 1, ") + (hourly ? "13" : "10") +
                            ") AS bucket, kind, sum(count) FROM alerts" + w.sql +
                            " GROUP BY bucket, kind ORDER BY bucket, kind";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        Bind(s, w);
        while (sqlite3_step(s) == SQLITE_ROW)
            buckets.push_back({Text(s, 0), Text(s, 1), sqlite3_column_int64(s, 2)});
    }
    sqlite3_finalize(s);
    return buckets;
}

std::vector<std::string> ArchiveReader::Routers() {
    std::vector<std::string> routers;
    if (m_db == nullptr) return routers;
    NoteQuery();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT DISTINCT router FROM alerts ORDER BY router", -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            routers.push_back(Text(s, 0));
    sqlite3_finalize(s);
    return routers;
}

}  // namespace torvane
