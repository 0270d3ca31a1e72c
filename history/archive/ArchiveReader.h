// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "history/archive/ArchiveColumns.h"

struct sqlite3;

namespace torvane {

// Which rows a query shows. Empty fields do not filter.
struct ArchiveFilter {
    std::optional<std::int64_t> sinceUnix;  // received at or after
    std::optional<std::int64_t> untilUnix;  // received before
    std::vector<std::string> kinds;         // any of these
    std::string router;                     // this sender exactly
    std::string search;                     // a substring of any text field, case-insensitive for ASCII
};

struct ArchiveSort {
    ArchiveColumn column = ArchiveColumn::Received;
    bool descending = true;
};

// Where a page ended: the sort column's value in its last row, and that row's id. The next
// page starts after it, so a page costs the same at the start and at the end of the order.
struct ArchiveKey {
    std::variant<std::int64_t, std::string> value;
    std::int64_t id = 0;
    bool operator==(const ArchiveKey&) const = default;
};

struct ArchivePage {
    std::vector<ArchiveRow> rows;
    std::optional<ArchiveKey> last;  // empty when the page is
};

// Alerts per time bucket and kind.
struct ArchiveBucket {
    std::string start;  // local "%Y-%m-%d %H" for hours, "%Y-%m-%d" for days
    std::string kind;
    std::int64_t alerts = 0;  // counts folded repeats too
};

// How many rows hold a trigram (the index's phrase for it), counted up to most.
struct TrigramRows {
    std::int64_t rows = 0;
    std::int64_t most = 0;
    std::string phrase;
};

// A read-only connection to the archive, safe beside a running writer (WAL readers do not
// block it). All outside text reaches SQLite as bound parameters.
class ArchiveReader {
public:
    // A search whose trigrams the index holds in rareRows rows or more, and in a kRareShare'th
    // of the rows or more, reads the rows in order and checks each instead: it matches too many
    // for the index to narrow.
    explicit ArchiveReader(std::int64_t rareRows = kRareRows) : m_rareRows(rareRows) {}
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
    ~ArchiveReader();

    // False with Error() set when the file is missing, not a database, or of a schema this
    // build does not know.
    bool Open(const std::string& path);
    const std::string& Error() const { return m_error; }

    // At most limit rows after the key (from the start without one), in the sort's order, ties
    // in the order of their ids. A query the database fails sets Error() and returns the rows
    // read before it; so does Count().
    ArchivePage Page(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after, int limit);
    // Hands every row in order to each, a page at a time, so that memory stays that of a page
    // and no read transaction outlives one; stops when each returns false. False when stopped
    // or when a query failed.
    bool ForEach(const ArchiveFilter& filter, ArchiveSort sort, int pageRows,
                 const std::function<bool(const ArchiveRow&)>& each);
    std::int64_t Count(const ArchiveFilter& filter);
    // Buckets of the filtered rows, oldest first; hourly or daily by local time.
    std::vector<ArchiveBucket> Buckets(const ArchiveFilter& filter, bool hourly);
    // The distinct routers, sorted.
    std::vector<std::string> Routers();

    static constexpr std::int64_t kRareRows = 5000;
    static constexpr std::int64_t kRareShare = 16;
    // How many times the rarest trigram's rows a next rarest one may hold and still narrow them.
    static constexpr std::int64_t kRecountShare = 4;
    // A page of a search first walks its order's index as long as it takes to read kWalkShare
    // rows for each row of the page, counted in SQLite's steps (about kStepsPerRow a row with
    // a search's checks, kStepsPerPlainRow without).
    static constexpr std::int64_t kWalkShare = 4;
    static constexpr std::int64_t kStepsPerRow = 64;
    static constexpr std::int64_t kStepsPerPlainRow = 8;
    static constexpr int kProgressSteps = 256;
    // What a row read in a walk costs beside one gathered and sorted.
    static constexpr double kWalkRowCost = 10.0;

    // Queries made on this thread are counted: a window's thread names itself here, and tests
    // check that it never waited on the database.
    static void WatchThread(std::thread::id thread) { WatchedThread() = thread; }
    static int QueriesOnWatchedThread() { return WatchedQueries().load(); }

private:
    static std::atomic<std::thread::id>& WatchedThread();
    static std::atomic<int>& WatchedQueries();
    void NoteQuery();
    // A page in the order of a sort index: walked or gathered, as PlannedPage chooses.
    void PlannedPage(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after, int limit,
                     ArchivePage& page);
    // Appends the rows after the key that the filter selects, read in the order of the sort's
    // index; at most steps of SQLite's (unlimited for 0). The last step: SQLITE_INTERRUPT when
    // the steps ran out.
    // The same without a search.
    void FilteredPage(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after, int limit,
                      ArchivePage& page);
    int Walk(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after, int limit,
             std::int64_t steps, ArchivePage& page);
    // Appends the rows after the key that the filter selects, the search index's candidates
    // (match) or the rows the filter's own index gives, sorted.
    // index names the filter's index that gives the rows (without a match).
    void Gather(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after,
                const std::string& match, int limit, ArchivePage& page, const char* index);
    int WalkIndex(const ArchiveFilter& filter, ArchiveSort sort, const std::optional<ArchiveKey>& after, int limit,
                  bool partial, ArchivePage& page);
    // Appends the rows of the FROM and WHERE (where: whether it has one) after the key, sorted.
    void ReadAfter(const std::string& fromWhere, bool where,
                   std::vector<std::variant<std::int64_t, std::string>> values, ArchiveSort sort,
                   const std::optional<ArchiveKey>& after, int limit, ArchivePage& page);
    int ReadRows(const std::string& sql, const std::vector<std::variant<std::int64_t, std::string>>& values,
                 ArchivePage& page);
    bool HasSortIndex(ArchiveColumn column);
    std::int64_t RowsByIds();
    static int Interrupt(void* reader);
    // The index's query for the filter's search, "" when it scans instead (see SearchMatch).
    const std::string& MatchFor(const ArchiveFilter& filter);
    const std::string& RareMatchFor(const ArchiveFilter& filter);
    std::vector<TrigramRows> Recounted(std::vector<TrigramRows> trigrams);
    // Each of the search's trigrams counted up to rareRows.
    const std::vector<TrigramRows>& FirstProbes(const ArchiveFilter& filter);
    // How many rows the index gives for the query, counting up to most.
    std::int64_t IndexRows(const std::string& match, std::int64_t most);
    std::int64_t Number(const std::string& sql, const std::vector<std::variant<std::int64_t, std::string>>& values);

    sqlite3* m_db = nullptr;
    int m_version = 0;
    std::string m_error;
    std::int64_t m_rareRows;
    // The last search asked for and the index's query for it: the window asks again each page.
    std::optional<std::string> m_matchedSearch;
    std::string m_match;
    std::optional<std::string> m_rareSearch;  // likewise for RareMatchFor
    std::string m_rareMatch;
    std::optional<std::string> m_probedSearch;  // and for FirstProbes
    std::vector<TrigramRows> m_probes;
    // The sort indexes seen in the file; the writer makes them while a reader may be open.
    std::array<bool, kArchiveColumns> m_sortIndexes{};
    std::int64_t m_progressLeft = 0;  // the walk's budget, in calls of Interrupt
};

}  // namespace torvane
