// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/archive/Archive.h"

namespace torvane {

// Writes batches of archive rows on a thread of its own, so the event loop never waits on
// SQLite. Push only queues; the destructor writes every queued batch before it returns, so
// an orderly exit loses nothing. The queue holds at most kMaxQueuedRows rows: past that (a
// disk that hangs), new batches are counted as lost instead of growing memory without end.
class ArchiveWriter {
public:
    // Opens the database on the calling thread (start-up) and starts the thread when it
    // opened. nowUnix gives the time for retention.
    ArchiveWriter(const std::string& path, ArchiveRetention retention, std::function<std::int64_t()> nowUnix);
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;
    ~ArchiveWriter();

    // Queues one batch (one transaction). Never blocks on the database.
    void Push(std::vector<ArchiveRow> rows);
    // Waits until every batch pushed so far is written or failed. For tests and exit paths
    // that end the process without destructors.
    void Flush();

    bool Opened() const { return m_opened; }
    // The first failure (open, write or a full queue) since the last call, or "" for none;
    // a failure is returned once.
    std::string TakeFailure();
    std::int64_t RowsLost() const { return m_rowsLost.load(); }
    // Rows that retention deleted since the writer opened the database.
    std::int64_t RowsTrimmed() const { return m_rowsTrimmed.load(); }

    static constexpr std::size_t kMaxQueuedRows = 65536;

private:
    void Run();
    void NoteFailure(const std::string& text);

    Archive m_archive;
    ArchiveRetention m_retention;
    std::function<std::int64_t()> m_nowUnix;
    bool m_opened = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::vector<ArchiveRow>> m_queue;
    std::size_t m_queuedRows = 0;
    bool m_busy = false;
    bool m_stop = false;
    std::string m_failure;
    bool m_failureSaid = false;
    std::atomic<std::int64_t> m_rowsLost{0};
    std::atomic<std::int64_t> m_rowsTrimmed{0};
    std::thread m_thread;
};

}  // namespace torvane
