// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "history/archive/Archive.h"
#include "history/archive/ArchiveFeed.h"
#include "platform/BackgroundWriter.h"

namespace torvane {

// The local day whose stored counts the writer reads when it opens the archive: its
// "%Y-%m-%d" date, and a moment before the day began (only rows received since are read).
struct ArchiveDay {
    std::string date;
    std::int64_t sinceUnix = 0;
};

// What the writer's thread found when it opened the archive, before it wrote any row.
struct ArchiveOpening {
    bool opened = false;
    std::string error;  // why not
    // The day asked for as the archive held it; zero counts when no day was asked for.
    ArchiveFeed::Today stored;
    // When the newest alert the archive holds was shown, 0 for none: the status line's last
    // alert is known again after a restart.
    std::int64_t lastAlertUnix = 0;
    // Rows not seen yet.
    std::int64_t unseen = 0;
};

// The ids the archive gave rows, by the rows' tags; an id of 0 for a row it did not keep.
using ArchiveRowIds = std::vector<std::pair<std::uint64_t, std::int64_t>>;

// Writes batches of archive rows on a thread of its own, so the event loop never waits on
// SQLite, not even for the open and its migrations. Push only queues; the destructor writes
// every queued batch before it returns, so an orderly exit loses nothing. The queue holds at
// most kMaxQueuedRows rows: past that (a disk that hangs), new batches are counted as lost
// instead of growing memory without end.
class ArchiveWriter {
public:
    // Returns at once: the thread opens the database first of all, reads the stored counts of
    // day (when it has a date), and hands the result to opened, on that thread, before it
    // writes the first row; rows pushed meanwhile wait in the queue. nowUnix gives the time
    // for retention. written, when given, gets the ids of the tagged rows of each batch, on the
    // writer's thread once the batch is written (or on the caller's, with 0, for rows refused
    // or failed): every tagged row is told of once. unseen, when given, is told on the writer's
    // thread how many rows are not seen yet after each batch that wrote an unseen row or a seen
    // mark.
    ArchiveWriter(std::string path, ArchiveRetention retention, std::function<std::int64_t()> nowUnix,
                  ArchiveDay day = {}, std::function<void(const ArchiveOpening&)> opened = nullptr,
                  std::function<void(const ArchiveRowIds&)> written = nullptr,
                  std::function<void(std::int64_t unseen)> unseen = nullptr);
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;
    ~ArchiveWriter() = default;

    // Queues one batch (one transaction). Never blocks on the database.
    void Push(std::vector<ArchiveRow> rows);
    // Waits until the open is done and every batch pushed so far is written or failed. For
    // tests and exit paths that end the process without destructors.
    void Flush();

    // Whether the thread opened the database; false while it is still opening.
    bool Opened() const { return m_state == State::Open; }
    // The first failure (open, write or a full queue) since the last call, or "" for none;
    // a failure is returned once.
    std::string TakeFailure();
    std::int64_t RowsLost() const { return m_rowsLost.load(); }
    // Rows that retention deleted since the writer opened the database.
    std::int64_t RowsTrimmed() const { return m_rowsTrimmed.load(); }

    static constexpr std::size_t kMaxQueuedRows = 65536;

private:
    enum class State { Opening, Open, Failed };
    // On the thread, before anything else it does.
    bool EnsureOpen();
    void NoteFailure(const std::string& text);
    bool Write(std::vector<ArchiveRow>& rows);
    // Tells written the tags of rows with ids (or 0 each when ids is empty).
    void TellIds(const std::vector<ArchiveRow>& rows, const std::vector<std::int64_t>& ids) const;
    bool TrimStep();

    Archive m_archive;
    const std::string m_path;
    ArchiveRetention m_retention;
    std::function<std::int64_t()> m_nowUnix;
    const ArchiveDay m_day;
    std::function<void(const ArchiveOpening&)> m_onOpened;
    std::function<void(const ArchiveRowIds&)> m_onWritten;
    std::function<void(std::int64_t)> m_onUnseen;
    std::atomic<State> m_state{State::Opening};
    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;

    std::mutex m_failureMutex;
    std::string m_failure;
    bool m_failureSaid = false;
    std::atomic<std::int64_t> m_rowsLost{0};
    std::atomic<std::int64_t> m_rowsTrimmed{0};
    // Last: its thread ends before the archive closes.
    BackgroundWriter<ArchiveRow> m_thread;
};

}  // namespace torvane
