// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/ArchiveWriter.h"

#include <utility>

namespace torvane {

ArchiveWriter::ArchiveWriter(const std::string& path, ArchiveRetention retention, std::function<std::int64_t()> nowUnix)
    : m_retention(retention),
      m_nowUnix(std::move(nowUnix)),
      m_thread(
          {.maxQueued = kMaxQueuedRows,
           .whenFull = BackgroundWriter<ArchiveRow>::WhenFull::RefuseNewest,
           .joinUpTo = 8192},
          [this](BackgroundWriter<ArchiveRow>::Batch& batch) { return Write(batch.items); },
          // Retention works in small steps while nothing waits, and once at start.
          [this] { return TrimStep(); }) {
    m_opened = m_archive.Open(path);
    if (!m_opened) {
        NoteFailure(m_archive.Error());
        return;
    }
    m_thread.Start();
}

void ArchiveWriter::NoteFailure(const std::string& text) {
    const std::lock_guard lock(m_failureMutex);
    if (m_failureSaid || !m_failure.empty()) return;
    m_failure = text;
}

std::string ArchiveWriter::TakeFailure() {
    const std::lock_guard lock(m_failureMutex);
    if (m_failure.empty()) return {};
    m_failureSaid = true;
    return std::exchange(m_failure, std::string());
}

void ArchiveWriter::Push(std::vector<ArchiveRow> rows) {
    if (rows.empty() || !m_opened) return;
    if (const std::size_t refused = m_thread.Submit(rows); refused > 0) {
        m_rowsLost += static_cast<std::int64_t>(refused);
        NoteFailure("the archive cannot keep up; alerts were not archived");
    }
}

void ArchiveWriter::Flush() {
    m_thread.Flush();
}

bool ArchiveWriter::Write(std::vector<ArchiveRow>& rows) {
    if (m_archive.WriteBatch(rows)) return true;
    NoteFailure(m_archive.Error());
    return false;
}

bool ArchiveWriter::TrimStep() {
    const bool more = m_archive.TrimStep(m_retention, m_nowUnix());
    m_rowsTrimmed = m_archive.RowsTrimmed();
    return more;
}

}  // namespace torvane
