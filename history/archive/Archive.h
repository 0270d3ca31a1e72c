// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/archive/ArchiveColumns.h"

struct sqlite3;
struct sqlite3_stmt;

namespace torvane {

// The version whose step made the search index and the hourly roll-up (and the last step that
// added no column of the column table; 4 added the seen mark); readers of an older database
// scan instead.
inline constexpr int kSearchIndexVersion = 5;
// The version whose step lets the writer's retention keep the roll-up and the index itself, a
// slice of rows at a time, instead of the per-row trigger.
inline constexpr int kSetRetentionVersion = 6;
// The version after which the writer gives every column the window sorts by an index of its
// own, made behind the writes (see Archive::TrimStep).
inline constexpr int kSortIndexVersion = 7;
// The schema version this build writes; older databases are migrated on open.
inline constexpr int kArchiveSchemaVersion = std::max(kSortIndexVersion, NewestColumnVersion());
inline constexpr char kArchiveFileName[] = "alerts.sqlite3";

// How much the archive keeps. 0 switches a limit off; the program's limits are the settings'
// ArchiveDays and ArchiveMaxMB (settings/Settings.h), whose defaults are not repeated here.
struct ArchiveRetention {
    int days = 0;
    int maxMegabytes = 0;
};

// The archive's writing connection: WAL, synchronous=NORMAL, one transaction per batch.
// One thread at a time; the archive writer runs it on its own thread.
class Archive {
public:
    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive();

    // Opens or creates the database (and its folder, 0700) and brings its schema up to
    // kArchiveSchemaVersion. False with Error() set when it cannot be opened, is not a
    // database, is newer than this build, or cannot be migrated.
    bool Open(const std::string& path);
    // Writes the rows in one transaction; a row with foldIntoPrevious adds its count to the
    // row written last by this connection (or is written as a row of its own when there is
    // none), one with a mark marks rows seen instead. False with Error() set, and nothing
    // written, when the transaction fails. ids, when given, gets each row's id in turn (0 for a
    // row folded into another, and for a mark).
    bool WriteBatch(const std::vector<ArchiveRow>& rows, std::vector<std::int64_t>* ids = nullptr);
    // One step of retention: deletes at most kRetentionStep of the oldest rows older than the
    // days limit; else, when the live pages exceed the size cap, the oldest rows that the
    // excess holds at the archive's own bytes per row (never the newest kKeptRows), at most
    // kMaxTrimRows a step, or merges away kMergePages of the search index's deleted entries;
    // then puts the next kIndexStepRows rows the search index lacks into it, once at least
    // kIndexBehindRows wait (any number in the steps after Open until it holds them all, and
    // while it is built again); then moves the next rows into the sort indexes, likewise; when
    // none of that was due, makes one sort index the file lacks; then gives freed pages back to
    // the file system a few at a time. Returns whether more is due. Each step is one short
    // transaction or a few, so a batch waits at most one step; a step with nothing due writes
    // nothing.
    bool TrimStep(const ArchiveRetention& retention, std::int64_t nowUnix);
    // Rows that TrimStep deleted since Open.
    std::int64_t RowsTrimmed() const { return m_rowsTrimmed; }
    // The schema version of the open database.
    int SchemaVersion() const;
    // Rows not seen yet; -1 when closed.
    std::int64_t UnseenCount();
    const std::string& Error() const { return m_error; }
    bool IsOpen() const { return m_db != nullptr; }

    static constexpr int kRetentionStep = 2000;
    static constexpr std::int64_t kMaxTrimRows = 8192;
    static constexpr std::int64_t kKeptRows = 1000;
    static constexpr std::int64_t kIndexStepRows = 4096;
    // A search checks the rows the index lacks one by one.
    static constexpr std::int64_t kIndexBehindRows = 64;
    static constexpr int kMergePages = 256;
    // The most pages of the search index a deep cut empties in one step to build it again.
    static constexpr std::int64_t kRebuildPages = 32768;

private:
    // Hashes a statement's text, looked up by a view of it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    bool Exec(std::string_view sql);
    std::int64_t Scalar(std::string_view sql, std::int64_t a = 0, std::int64_t b = 0);
    // The statement of the text, prepared on its first use and kept until Close: the writer
    // runs the same few texts (values are bound, never written into them) on every step.
    // nullptr when it does not prepare, or holds more than one statement.
    sqlite3_stmt* Prepared(std::string_view sql);
    bool Fail(const char* what);
    void Close();
    void ForgetSteps();
    std::int64_t RowsOverCap(std::int64_t capBytes);
    std::int64_t LiveRows();
    // Runs a statement of one or two integer parameters that returns no rows.
    bool Step(sqlite3_stmt* statement, std::int64_t a, std::int64_t b = 0);
    // Indexes the next rows the search index does not hold yet; whether it did.
    bool IndexStep();
    bool IndexDue();
    // Runs a statement of up to two integer parameters (?1, ?2); the rows it changed, or -1.
    std::int64_t Run(std::string_view sql, std::int64_t a = 0, std::int64_t b = 0);
    // Deletes the rows the condition on alerts picks (of ?1 and ?2), their roll-up counts and
    // their index entries with them, in one transaction; how many.
    std::int64_t TrimRows(const std::string& rows, std::int64_t a, std::int64_t b = 0);
    // The size cap's share of a step: the next slice of the run it began, a merge, or a new run.
    bool CapStep(int maxMegabytes);
    bool ContinueRun();
    // Whether the size cap's run has no row left to delete.
    bool RunIsOver();
    // Empties the search index once a run has deleted the rows whose entries it left there.
    bool EmptyIndex();
    bool MergeStep();
    // Moves the oldest of the rows not in the sort indexes yet into them; whether there were any.
    bool SortStep();
    // Makes the first sort index the file lacks; whether it did.
    bool SortIndexStep();
    bool Insert(const ArchiveRow& row);
    bool MarkSeen(const ArchiveRow& mark);

    sqlite3* m_db = nullptr;
    // By text; a text of several statements is kept as nullptr and runs through sqlite3_exec.
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> m_prepared;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_fold = nullptr;
    sqlite3_stmt* m_indexStep = nullptr;  // with the search index only
    sqlite3_stmt* m_rollUp = nullptr;     // likewise
    std::int64_t m_lastId = 0;
    std::int64_t m_rowsTrimmed = 0;
    bool m_incrementalVacuum = false;
    bool m_mergeSearch = false;
    bool m_sortIndexesDue = false;        // until a look finds none missing
    bool m_sortIndexesMade = false;       // the schema has them (and the unsorted mark)
    std::int64_t m_deadRows = 0;          // rows marked deleted in the index since it was last merged whole
    std::int64_t m_trimThrough = 0;       // the size cap's run deletes the rows up to this id, 0 for none
    bool m_rebuilds = false;              // ... and leaves their index entries to a rebuild
    bool m_reindexing = false;            // the index is being built again after a rebuild run
    bool m_catchingUp = false;            // the index takes what it lacks, however few, until it holds all
    bool m_mayHaveFreePages = false;      // a step since the free pages were last found none may have freed some
    std::int64_t m_measuredChanges = -1;  // the changes when the size cap last found the pages within it
    int m_measuredCap = 0;                // ... and the cap then
    std::int64_t m_mergePagesLeft = 0;    // a merge of the index's deleted entries goes on
    std::string m_error;
};

// Brings a database up to the given version step by step (1 = the first schema). Public so
// that a test can make a database of an older version.
bool MigrateArchive(sqlite3* db, int toVersion, std::string& error);

// The index a page sorted by the column walks: the time's own for the time, else one of the
// column alone, whose ties SQLite keeps in the order of their ids. The writer makes those of a
// file that has rows behind the writes, so a reader asks whether one is there yet.
std::string SortIndexName(ArchiveColumn column);

// The hour that holds the instant, as the roll-up keys it: whole hours since the epoch, rounded down.
constexpr std::int64_t HourOf(std::int64_t unix) {
    return unix - ((unix % 3600) + 3600) % 3600;
}

// $XDG_STATE_HOME/torvane-alert/archive/alerts.sqlite3, given the state home.
std::string ArchivePathIn(const std::string& stateHome);

}  // namespace torvane
