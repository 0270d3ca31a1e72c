// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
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

// Alerts per time bucket and kind.
struct ArchiveBucket {
    std::string start;  // local "%Y-%m-%d %H" for hours, "%Y-%m-%d" for days
    std::string kind;
    std::int64_t alerts = 0;  // counts folded repeats too
};

// A read-only connection to the archive, safe beside a running writer (WAL readers do not
// block it). All outside text reaches SQLite as bound parameters.
class ArchiveReader {
public:
    ArchiveReader() = default;
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
    ~ArchiveReader();

    // False with Error() set when the file is missing, not a database, or of a schema this
    // build does not know.
    bool Open(const std::string& path);
    const std::string& Error() const { return m_error; }

    // At most limit rows from offset on, in the sort's order (ties newest first). A query the
    // database fails sets Error() and returns the rows read before it; so does Count().
    std::vector<ArchiveRow> Rows(const ArchiveFilter& filter, ArchiveSort sort, std::int64_t offset, int limit);
    std::int64_t Count(const ArchiveFilter& filter);
    // Buckets of the filtered rows, oldest first; hourly or daily by local time.
    std::vector<ArchiveBucket> Buckets(const ArchiveFilter& filter, bool hourly);
    // The distinct routers, sorted.
    std::vector<std::string> Routers();

private:
    sqlite3* m_db = nullptr;
    std::string m_error;
};

}  // namespace torvane
