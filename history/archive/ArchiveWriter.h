// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "history/archive/Archive.h"
#include "platform/BackgroundWriter.h"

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
    ~ArchiveWriter() = default;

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
    void NoteFailure(const std::string& text);
    bool Write(std::vector<ArchiveRow>& rows);
    bool TrimStep();

    Archive m_archive;
    ArchiveRetention m_retention;
    std::function<std::int64_t()> m_nowUnix;
    bool m_opened = false;

    std::mutex m_failureMutex;
    std::string m_failure;
    bool m_failureSaid = false;
    std::atomic<std::int64_t> m_rowsLost{0};
    std::atomic<std::int64_t> m_rowsTrimmed{0};
    // Last: its thread ends before the archive closes.
    BackgroundWriter<ArchiveRow> m_thread;
};

}  // namespace torvane
