// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/ArchiveReader.h"

#include <sqlite3.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "history/archive/Archive.h"
#include "text/TextCut.h"

namespace torvane {

namespace {

// What a page is ordered by: the column, or what stands in for it (the instant for the text time).
std::string SortExpression(ArchiveColumn column) {
    const ArchiveColumnInfo& by = ColumnInfo(column);
    return by.sortBy != nullptr ? by.sortBy : by.name;
}

// The table's columns as ReadColumns() reads them, the seen mark (of every row, before the
// schema had one), then (after a comma) the sort value.
std::string SelectSql(int version) {
    return "SELECT id, received_unix, " + ColumnNameList() + (version >= 4 ? ", seen, " : ", 1, ");
}

// A query's FROM and WHERE are made of fixed pieces only; every value is bound in Bind(), in
// the order of its place in them.
using Value = std::variant<std::int64_t, std::string>;
struct Where {
    std::string from = " FROM alerts";
    std::string sql;
    std::vector<Value> values;
};

// Matched with instr() on lower(): LIKE's ASCII-only case folding, with no pattern characters
// to escape and no limit on the length (SQLite refuses LIKE patterns over 50,000 bytes).
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The kinds and the sender, which the alerts table and the roll-up both hold.
void AddChoices(const ArchiveFilter& f, std::vector<std::string>& parts, std::vector<Value>& values) {
    if (!f.kinds.empty()) {
        std::string in = "kind IN (";
        for (std::size_t i = 0; i < f.kinds.size(); ++i) {
            in += i == 0 ? "?" : ",?";
            values.emplace_back(f.kinds[i]);
        }
        parts.push_back(in + ")");
    }
    if (!f.router.empty()) {
        parts.push_back("router = ?");
        values.emplace_back(f.router);
    }
}

void Join(const std::vector<std::string>& parts, Where& w) {
    for (std::size_t i = 0; i < parts.size(); ++i)
        w.sql += (i == 0 ? " WHERE " : " AND ") + parts[i];
}

// match is the search index's query for the filter's search, or "" to check every row. The
// index only narrows: each row it gives is checked against the search as a scan checks it.
Where MakeWhere(const ArchiveFilter& f, const std::string& match) {
    Where w;
    std::vector<std::string> parts;
    if (!match.empty()) {
        // The index's rows and those the writer has not indexed yet (after the last id it did,
        // in the same snapshot) drive the query, each looked up by its id; a page sorts the few.
        w.from =
            " FROM (SELECT rowid AS hit FROM alerts_search WHERE alerts_search MATCH ? UNION ALL"
            " SELECT id FROM alerts WHERE id > (SELECT upto FROM alerts_indexed)) CROSS JOIN alerts ON alerts.id = hit";
        w.values.emplace_back(match);
    }
    if (f.sinceUnix) {
        parts.emplace_back("received_unix >= ?");
        w.values.emplace_back(*f.sinceUnix);
    }
    if (f.untilUnix) {
        parts.emplace_back("received_unix < ?");
        w.values.emplace_back(*f.untilUnix);
    }
    AddChoices(f, parts, w.values);
    if (!f.search.empty()) {
        std::string any;
        for (const ArchiveColumnInfo& c : kArchiveColumnTable) {
            if (c.text == nullptr) continue;
            any += std::string(any.empty() ? "(" : " OR ") + "instr(lower(" + c.name + "), ?) > 0";
            w.values.emplace_back(LowerAscii(f.search));
        }
        parts.push_back(any + ")");
    }
    Join(parts, w);
    return w;
}

// The roll-up's rows of the hours from from to before to, of the filter's kinds and sender.
Where HourlyWhere(const ArchiveFilter& f, std::optional<std::int64_t> from, std::optional<std::int64_t> to) {
    Where w;
    w.from = " FROM alerts_hourly";
    std::vector<std::string> parts;
    if (from) {
        parts.emplace_back("hour_unix >= ?");
        w.values.emplace_back(*from);
    }
    if (to) {
        parts.emplace_back("hour_unix < ?");
        w.values.emplace_back(*to);
    }
    AddChoices(f, parts, w.values);
    Join(parts, w);
    return w;
}

// A filter without a search split at whole hours: the roll-up answers for the hours inside
// its time, the alerts table for the seconds before and after them (at most two hours' rows).
struct HourSplit {
    bool hours = false;  // whether whole hours lie inside; else edges is the whole filter
    std::optional<std::int64_t> from, to;
    std::vector<ArchiveFilter> edges;
};

HourSplit SplitAtHours(const ArchiveFilter& f) {
    HourSplit split;
    if (f.sinceUnix) split.from = HourOf(*f.sinceUnix) == *f.sinceUnix ? *f.sinceUnix : HourOf(*f.sinceUnix) + 3600;
    if (f.untilUnix) split.to = HourOf(*f.untilUnix);
    split.hours = !split.from || !split.to || *split.from < *split.to;
    if (!split.hours) {
        split.edges.push_back(f);
        return split;
    }
    if (f.sinceUnix && *f.sinceUnix < *split.from) {
        split.edges.push_back(f);
        split.edges.back().untilUnix = split.from;
    }
    if (f.untilUnix && *split.to < *f.untilUnix) {
        split.edges.push_back(f);
        split.edges.back().sinceUnix = split.to;
    }
    return split;
}

// How many of the rarest trigrams narrow the index's query.
constexpr std::size_t kMostTrigrams = 3;

// The index's query of the rarest trigram, if it is in fewer than rare rows, and of the next
// rarest ones that were counted to the end: one whose count stopped at its limit may be in
// every row, and the index takes longer to go through its rows than the checks it saves.
std::string Narrowest(std::vector<TrigramRows> trigrams, std::int64_t rare) {
    std::sort(trigrams.begin(), trigrams.end(), [](const TrigramRows& a, const TrigramRows& b) {
        return std::tie(a.rows, a.phrase) < std::tie(b.rows, b.phrase);
    });
    std::string match;
    if (trigrams.empty() || trigrams.front().rows >= rare) return match;
    match = trigrams.front().phrase;
    std::size_t used = 1;
    for (std::size_t i = 1; i < trigrams.size() && used < kMostTrigrams; ++i) {
        if (trigrams[i].rows >= trigrams[i].most) continue;
        match += " AND " + trigrams[i].phrase;
        ++used;
    }
    return match;
}

// The text's characters in threes, one for each place, as the index's tokenizer cuts them;
// none for text shorter than three characters, which the index cannot find, or that is not
// UTF-8 (whose characters the tokenizer may cut elsewhere) or holds a NUL.
std::vector<std::string> Trigrams(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharacterAt(text, i);
        if (length == 0 || text[i] == 0) return {};
        starts.push_back(i);
        i += length;
    }
    starts.push_back(text.size());
    std::vector<std::string> trigrams;
    for (std::size_t i = 0; i + 3 < starts.size(); ++i)
        trigrams.push_back(text.substr(starts[i], starts[i + 3] - starts[i]));
    std::sort(trigrams.begin(), trigrams.end());
    trigrams.erase(std::unique(trigrams.begin(), trigrams.end()), trigrams.end());
    return trigrams;
}

// A text as a phrase of the index's query language, which reads nothing inside double quotes
// as an operator: its own double quotes doubled.
std::string Phrase(const std::string& text) {
    std::string phrase = "\"";
    for (const char c : text) {
        if (c == '"') phrase += '"';
        phrase += c;
    }
    return phrase + '"';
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

// A row's key in the column's order, as the sort value SQLite reads back would make it.
ArchiveKey KeyOf(const ArchiveRow& row, ArchiveColumn column) {
    const ArchiveColumnInfo& c = ColumnInfo(column);
    if (c.sortBy != nullptr) return {row.receivedUnix, row.id};
    if (c.text != nullptr) return {row.*c.text, row.id};
    if (c.flag != nullptr) return {std::int64_t{row.*c.flag ? 1 : 0}, row.id};
    return {row.*c.number, row.id};
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int Bind(sqlite3_stmt* s, const std::vector<Value>& values, int index = 1) {
    for (const Value& value : values) {
        if (const auto* number = std::get_if<std::int64_t>(&value))
            sqlite3_bind_int64(s, index++, *number);
        else
            BindText(s, index++, std::get<std::string>(value));
    }
    return index;
}

// A NULL column reads as an empty string. The text is fetched before its byte count, since
// fetching may convert the value and change its length.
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
    row.seen = sqlite3_column_int(s, index) != 0;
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
    m_matchedSearch.reset();
    m_rareSearch.reset();
    m_probedSearch.reset();
    m_sortIndexes.fill(false);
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
    m_version = version;
    return true;
}

ArchivePage ArchiveReader::Page(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after,
                                int limit) {
    ArchivePage page;
    if (m_db == nullptr || limit <= 0) return page;
    NoteQuery();
    // The statements of a page read one snapshot, as one statement would.
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    // A file of an older schema (until the writer brings it up to date) is read as it was.
    if (m_version < kSortIndexVersion || !HasSortIndex(sort.column))
        Gather(filter, sort, after, MatchFor(filter), limit, page, nullptr);
    else
        PlannedPage(filter, sort, after, limit, page);
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    return page;
}

// Walking the order's index and checking each row costs the rows up to the page's last, few
// when matches are common; gathering the matches (the search index's candidates, or the rows of
// the filter's own index) and sorting them costs every match, few when matches are rare.
void ArchiveReader::PlannedPage(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after,
                                int limit, ArchivePage& page) {
    if (filter.search.empty()) {
        FilteredPage(filter, sort, after, limit, page);
        return;
    }
    // A trigram in fewer than rareRows rows gives few enough candidates to gather at once. Else
    // how common the search is only the index can say, and asking costs more than a short walk
    // that fills the page when matches are common: the walk comes first.
    const std::string& rare = RareMatchFor(filter);
    if (!rare.empty()) {
        Gather(filter, sort, after, rare, limit, page, nullptr);
        return;
    }
    const std::int64_t walked = std::int64_t{limit} * kWalkShare;
    if (Walk(filter, sort, after, limit, walked * kStepsPerRow, page) != SQLITE_INTERRUPT) return;
    // The walk goes on from the last row it gave, or from the start of the page.
    const std::optional<ArchiveKey> from = page.last ? page.last : after;
    const auto got = static_cast<std::int64_t>(page.rows.size());
    const int rest = limit - static_cast<int>(got);
    // Matches in a sixteenth of the rows walked or more: the walk ends within sixteen rows for
    // each one still to come, sooner than asking the index how common each trigram is.
    const std::string& match = got * kRareShare >= walked ? std::string() : MatchFor(filter);
    if (match.empty())
        Walk(filter, sort, from, rest, 0, page);
    else
        Gather(filter, sort, from, match, rest, page, nullptr);
}

// Without a search the roll-up counts the matches exactly, and those of each condition alone
// say which index holds the fewest rows to gather. A walk reads about rows / matches rows for
// each one it gives, each looked up where the table holds it; a gather reads every row of that
// index once, in the table's order, and sorts the matches. A walk that
// takes longer than the gather would (an order that follows the time, under a time filter)
// stops there, and the gather gives the rest.
void ArchiveReader::FilteredPage(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after,
                                 int limit, ArchivePage& page) {
    std::vector<std::pair<std::int64_t, const char*>> indexes;
    ArchiveFilter alone;
    if (filter.sinceUnix || filter.untilUnix) {
        alone.sinceUnix = filter.sinceUnix;
        alone.untilUnix = filter.untilUnix;
        indexes.emplace_back(Count(alone), "alerts_received");
        alone = {};
    }
    if (!filter.kinds.empty()) {
        alone.kinds = filter.kinds;
        indexes.emplace_back(Count(alone), "alerts_kind");
        alone = {};
    }
    if (!filter.router.empty()) {
        alone.router = filter.router;
        indexes.emplace_back(Count(alone), "alerts_router");
    }
    if (indexes.empty()) {
        Walk(filter, sort, after, limit, 0, page);
        return;
    }
    const auto least = *std::min_element(indexes.begin(), indexes.end());
    const std::int64_t matches = std::max<std::int64_t>(Count(filter), 1);
    const std::int64_t rows = RowsByIds();
    const double walkRows = static_cast<double>(limit) * static_cast<double>(rows) / static_cast<double>(matches);
    const auto gatherRows = static_cast<double>(least.first);
    if (walkRows * kWalkRowCost < gatherRows &&
        Walk(filter, sort, after, limit, static_cast<std::int64_t>(gatherRows / kWalkRowCost) * kStepsPerPlainRow,
             page) != SQLITE_INTERRUPT)
        return;
    Gather(filter, sort, page.last ? page.last : after, {}, limit - static_cast<int>(page.rows.size()), page,
           least.second);
}

int ArchiveReader::Interrupt(void* reader) {
    auto* self = static_cast<ArchiveReader*>(reader);
    return --self->m_progressLeft <= 0 ? 1 : 0;
}

// The rows of a partial sort index are those the writer moved in (unsorted = 0); the newest,
// which it has not yet, come from an index of their own, sorted here: few, as the writer moves
// them in while nothing waits. Both go into the page in the order's turn.
int ArchiveReader::Walk(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after,
                        int limit, std::int64_t steps, ArchivePage& page) {
    const bool partial = ColumnInfo(sort.column).sortBy == nullptr;
    ArchivePage indexed;
    if (steps > 0) {
        m_progressLeft = std::max<std::int64_t>(steps / kProgressSteps, 1);
        sqlite3_progress_handler(m_db, kProgressSteps, &ArchiveReader::Interrupt, this);
    }
    int step = WalkIndex(filter, sort, after, limit, partial, indexed);
    if (steps > 0) sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    if (step != SQLITE_DONE && step != SQLITE_INTERRUPT) return step;
    ArchivePage fresh;
    if (partial) {
        Where w = MakeWhere(filter, {});
        w.from += " INDEXED BY alerts_unsorted";
        w.sql += std::string(w.sql.empty() ? " WHERE " : " AND ") + "unsorted = 1";
        ReadAfter(w.from + w.sql, true, w.values, sort, after, limit, fresh);
    }
    // An index walk cut short read every row up to its last one only.
    const bool cut = step == SQLITE_INTERRUPT;
    const auto before = [&](const ArchiveRow& row, const ArchiveRow& other) {
        const ArchiveKey a = KeyOf(row, sort.column), b = KeyOf(other, sort.column);
        return sort.descending ? std::tie(b.value, b.id) < std::tie(a.value, a.id)
                               : std::tie(a.value, a.id) < std::tie(b.value, b.id);
    };
    std::size_t i = 0, j = 0;
    for (int taken = 0; taken < limit; ++taken) {
        const bool fromFresh =
            j < fresh.rows.size() && (i < indexed.rows.size() ? before(fresh.rows[j], indexed.rows[i]) : !cut);
        if (!fromFresh && i >= indexed.rows.size()) break;
        ArchiveRow& row = fromFresh ? fresh.rows[j++] : indexed.rows[i++];
        page.last = KeyOf(row, sort.column);
        page.rows.push_back(std::move(row));
    }
    // A full page is whole however the walk ended.
    return static_cast<int>(page.rows.size()) >= limit ? SQLITE_DONE : step;
}

int ArchiveReader::WalkIndex(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after,
                             int limit, bool partial, ArchivePage& page) {
    Where w = MakeWhere(filter, {});
    if (partial) w.sql += std::string(w.sql.empty() ? " WHERE " : " AND ") + "unsorted = 0";
    const std::string column = SortExpression(sort.column);
    const std::string from = " FROM alerts INDEXED BY " + SortIndexName(sort.column);
    const std::string order = sort.descending ? " DESC" : " ASC";
    const std::string select = SelectSql(m_version) + column + from + w.sql + (w.sql.empty() ? " WHERE " : " AND ");
    std::vector<Value> values = w.values;
    if (!after) {
        values.emplace_back(std::int64_t{limit});
        return ReadRows(
            SelectSql(m_version) + column + from + w.sql + " ORDER BY " + column + order + ", id" + order + " LIMIT ?",
            values, page);
    }
    // The rows that tie with the key, then those after its value: each part starts with a seek
    // into the index, where a comparison of both at once would read every tie before.
    values.push_back(after->value);
    values.emplace_back(after->id);
    values.emplace_back(std::int64_t{limit});
    int step = ReadRows(
        select + column + " = ? AND id" + (sort.descending ? " < " : " > ") + "? ORDER BY id" + order + " LIMIT ?",
        values, page);
    const auto got = static_cast<std::int64_t>(page.rows.size());
    if (step == SQLITE_DONE && got < limit) {
        values = w.values;
        values.push_back(after->value);
        values.emplace_back(limit - got);
        step = ReadRows(select + column + (sort.descending ? " < " : " > ") + "? ORDER BY " + column + order + ", id" +
                            order + " LIMIT ?",
                        values, page);
    }
    return step;
}

void ArchiveReader::Gather(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after,
                           const std::string& match, int limit, ArchivePage& page, const char* index) {
    Where w = MakeWhere(filter, match);
    // Named, or SQLite may walk the order's index instead to save the sort.
    if (index != nullptr) w.from += std::string(" INDEXED BY ") + index;
    ReadAfter(w.from + w.sql, !w.sql.empty(), w.values, sort, after, limit, page);
}

void ArchiveReader::ReadAfter(const std::string& fromWhere, bool where, std::vector<Value> values, ArchiveSort sort,
                              const std::optional<ArchiveKey>& after, int limit, ArchivePage& page) {
    const Keyset k = MakeKeyset(sort);
    std::string sql = SelectSql(m_version) + SortExpression(sort.column) + fromWhere;
    if (after) sql += (where ? " AND " : " WHERE ") + k.where;
    if (after) {
        values.push_back(after->value);
        values.emplace_back(after->id);
    }
    values.emplace_back(std::int64_t{limit});
    ReadRows(sql + k.order + " LIMIT ?", values, page);
}

// Appends the rows the query gives; the step that ended it (SQLITE_DONE when all came,
// SQLITE_INTERRUPT when the walk's budget ended it), with Error() set for any other.
int ArchiveReader::ReadRows(const std::string& sql, const std::vector<Value>& values, ArchivePage& page) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        m_error = sqlite3_errmsg(m_db);
        return SQLITE_ERROR;
    }
    Bind(s, values);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        ArchiveRow r;
        r.id = sqlite3_column_int64(s, 0);
        r.receivedUnix = sqlite3_column_int64(s, 1);
        ReadColumns(s, r);
        constexpr int kSortValue = 3 + kArchiveColumns;
        ArchiveKey key{std::int64_t{0}, r.id};
        if (sqlite3_column_type(s, kSortValue) == SQLITE_INTEGER)
            key.value = sqlite3_column_int64(s, kSortValue);
        else
            key.value = Text(s, kSortValue);
        page.last = std::move(key);
        page.rows.push_back(std::move(r));
    }
    if (step != SQLITE_DONE && step != SQLITE_INTERRUPT) m_error = sqlite3_errmsg(m_db);
    sqlite3_finalize(s);
    return step;
}

// The rows, from the id range: two index lookups (min() and max() in one SELECT would read
// every row), and a gap only makes it more.
std::int64_t ArchiveReader::RowsByIds() {
    return Number("SELECT coalesce((SELECT max(id) FROM alerts) - (SELECT min(id) FROM alerts) + 1, 0)", {});
}

bool ArchiveReader::HasSortIndex(ArchiveColumn column) {
    const auto at = static_cast<std::size_t>(column);
    if (m_sortIndexes[at]) return true;
    const std::string name = SortIndexName(column);
    m_sortIndexes[at] =
        Number("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?", {Value{name}}) > 0;
    return m_sortIndexes[at];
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

// Runs a query of one row of one number; 0 with Error() set when it fails.
std::int64_t ArchiveReader::Number(const std::string& sql, const std::vector<Value>& values) {
    sqlite3_stmt* s = nullptr;
    std::int64_t n = 0;
    int step = SQLITE_ERROR;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        Bind(s, values);
        step = sqlite3_step(s);
        if (step == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
    }
    if (step != SQLITE_ROW) m_error = sqlite3_errmsg(m_db);
    sqlite3_finalize(s);
    return n;
}

std::int64_t ArchiveReader::Count(const ArchiveFilter& filter) {
    if (m_db == nullptr) return 0;
    NoteQuery();
    if (!filter.search.empty() || m_version < kSearchIndexVersion) {
        const Where w = MakeWhere(filter, MatchFor(filter));
        return Number("SELECT count(*)" + w.from + w.sql, w.values);
    }
    const HourSplit split = SplitAtHours(filter);
    std::string sql = "SELECT 0";
    std::vector<Value> values;
    const auto add = [&](const std::string& what, const Where& w) {
        sql += " + (SELECT " + what + w.from + w.sql + ")";
        values.insert(values.end(), w.values.begin(), w.values.end());
    };
    if (split.hours) add("coalesce(sum(row_count), 0)", HourlyWhere(filter, split.from, split.to));
    for (const ArchiveFilter& edge : split.edges)
        add("count(*)", MakeWhere(edge, {}));
    return Number(sql, values);
}

std::vector<ArchiveBucket> ArchiveReader::Buckets(const ArchiveFilter& filter, bool hourly) {
    std::vector<ArchiveBucket> buckets;
    if (m_db == nullptr) return buckets;
    NoteQuery();
    const std::string length = hourly ? "13" : "10";
    std::string parts;
    std::vector<Value> values;
    const auto add = [&](const std::string& select, const Where& w) {
        parts += (parts.empty() ? "" : " UNION ALL ") + select + w.from + w.sql + " GROUP BY bucket, kind";
        values.insert(values.end(), w.values.begin(), w.values.end());
    };
    const std::string fromRows = "SELECT substr(received, 1, " + length + ") AS bucket, kind, sum(count) AS n";
    if (!filter.search.empty() || m_version < kSearchIndexVersion) {
        add(fromRows, MakeWhere(filter, MatchFor(filter)));
    } else {
        const HourSplit split = SplitAtHours(filter);
        if (split.hours)
            add("SELECT substr(hour, 1, " + length + ") AS bucket, kind, sum(alert_count) AS n",
                HourlyWhere(filter, split.from, split.to));
        for (const ArchiveFilter& edge : split.edges)
            add(fromRows, MakeWhere(edge, {}));
    }
    const std::string sql =
        "SELECT bucket, kind, sum(n) FROM (" + parts + ") GROUP BY bucket, kind ORDER BY bucket, kind";
    sqlite3_stmt* s = nullptr;
    int step = SQLITE_ERROR;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        Bind(s, values);
        while ((step = sqlite3_step(s)) == SQLITE_ROW)
            buckets.push_back({Text(s, 0), Text(s, 1), sqlite3_column_int64(s, 2)});
    }
    if (step != SQLITE_DONE) m_error = sqlite3_errmsg(m_db);
    sqlite3_finalize(s);
    return buckets;
}

std::vector<std::string> ArchiveReader::Routers() {
    std::vector<std::string> routers;
    if (m_db == nullptr) return routers;
    NoteQuery();
    // The roll-up holds every sender in a row an hour, far fewer than the alerts.
    const char* sql = m_version >= kSearchIndexVersion ? "SELECT DISTINCT router FROM alerts_hourly ORDER BY router"
                                                       : "SELECT DISTINCT router FROM alerts ORDER BY router";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            routers.push_back(Text(s, 0));
    sqlite3_finalize(s);
    return routers;
}

std::int64_t ArchiveReader::IndexRows(const std::string& match, std::int64_t most) {
    sqlite3_stmt* s = nullptr;
    std::int64_t n = most;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT count(*) FROM (SELECT rowid FROM alerts_search WHERE alerts_search MATCH ? LIMIT ?)",
                           -1, &s, nullptr) == SQLITE_OK) {
        BindText(s, 1, match);
        sqlite3_bind_int64(s, 2, most);
        if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    return n;
}

// The next rarest trigrams after the rarest, whose counts stopped at their limit, counted again
// up to a few times the rarest's rows: one that is in no more narrows the rarest's rows at a cost
// of the same order; one that is in more is left out.
std::vector<TrigramRows> ArchiveReader::Recounted(std::vector<TrigramRows> trigrams) {
    std::sort(trigrams.begin(), trigrams.end(), [](const TrigramRows& a, const TrigramRows& b) {
        return std::tie(a.rows, a.phrase) < std::tie(b.rows, b.phrase);
    });
    for (std::size_t i = 1; i < trigrams.size() && i < kMostTrigrams; ++i) {
        TrigramRows& t = trigrams[i];
        const std::int64_t most = trigrams.front().rows * kRecountShare;
        if (t.rows < t.most || most <= t.most) continue;
        t.rows = IndexRows(t.phrase, most);
        t.most = most;
    }
    return trigrams;
}

const std::vector<TrigramRows>& ArchiveReader::FirstProbes(const ArchiveFilter& filter) {
    if (m_probedSearch == filter.search) return m_probes;
    m_probes.clear();
    for (const std::string& trigram : Trigrams(filter.search)) {
        const std::string phrase = Phrase(trigram);
        m_probes.push_back({IndexRows(phrase, m_rareRows), m_rareRows, phrase});
    }
    m_probedSearch = filter.search;
    return m_probes;
}

// The index's query when one of the search's trigrams is in fewer than rareRows rows (the
// first look of MatchFor), else "".
const std::string& ArchiveReader::RareMatchFor(const ArchiveFilter& filter) {
    static const std::string kNone;
    if (filter.search.empty() || m_version < kSearchIndexVersion) return kNone;
    if (m_rareSearch == filter.search) return m_rareMatch;
    m_rareMatch = Narrowest(Recounted(FirstProbes(filter)), m_rareRows);
    m_rareSearch = filter.search;
    return m_rareMatch;
}

// The rarest few of the search's trigrams, all of which a matching row holds. The rarest gives
// the rows, each of which is then checked; the next two narrow them down while the index reads
// only where the rarest points. When even the rarest is common (in rareRows rows or more), the
// search matches too many rows for the index to help, and every row is checked instead.
const std::string& ArchiveReader::MatchFor(const ArchiveFilter& filter) {
    static const std::string kScan;
    if (filter.search.empty() || m_version < kSearchIndexVersion) return kScan;
    if (m_matchedSearch == filter.search) return m_match;
    std::vector<TrigramRows> trigrams = FirstProbes(filter);
    std::int64_t rare = m_rareRows;
    if (!trigrams.empty() &&
        std::all_of(trigrams.begin(), trigrams.end(), [&](const TrigramRows& t) { return t.rows >= rare; })) {
        // A scan finds a page of the rows a share holds within a few pages' rows; the index gives
        // fewer rows than that share of a large archive faster than any scan. Each count stops
        // at the least so far: only the rarest few are used.
        rare = std::max(rare, RowsByIds() / kRareShare);
        std::int64_t least = rare;
        for (TrigramRows& t : trigrams) {
            t.most = least;
            t.rows = IndexRows(t.phrase, least);
            least = std::max(std::min(least, t.rows), m_rareRows);
        }
    }
    m_match = Narrowest(Recounted(std::move(trigrams)), rare);
    m_matchedSearch = filter.search;
    return m_match;
}

}  // namespace torvane
