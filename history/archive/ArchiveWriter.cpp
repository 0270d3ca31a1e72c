// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/ArchiveWriter.h"

#include <utility>

namespace torvane {

ArchiveWriter::ArchiveWriter(const std::string& path, ArchiveRetention retention, std::function<std::int64_t()> nowUnix)
    : m_retention(retention), m_nowUnix(std::move(nowUnix)) {
    m_opened = m_archive.Open(path);
    if (!m_opened) {
        NoteFailure(m_archive.Error());
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

ArchiveWriter::~ArchiveWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void ArchiveWriter::NoteFailure(const std::string& text) {
    const std::lock_guard lock(m_mutex);
    if (m_failureSaid || !m_failure.empty()) return;
    m_failure = text;
}

std::string ArchiveWriter::TakeFailure() {
    const std::lock_guard lock(m_mutex);
    if (m_failure.empty()) return {};
    m_failureSaid = true;
    return std::exchange(m_failure, std::string());
}

void ArchiveWriter::Push(std::vector<ArchiveRow> rows) {
    if (rows.empty() || !m_opened) return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_queuedRows + rows.size() > kMaxQueuedRows) {
            m_rowsLost += static_cast<std::int64_t>(rows.size());
            if (!m_failureSaid && m_failure.empty()) m_failure = "the archive cannot keep up; alerts were not archived";
            return;
        }
        m_queuedRows += rows.size();
        m_queue.push_back(std::move(rows));
    }
    m_wake.notify_one();
}

void ArchiveWriter::Flush() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_thread.joinable() || (m_queue.empty() && !m_busy); });
}

void ArchiveWriter::Run() {
    bool trimDue = true;
    for (;;) {
        std::vector<ArchiveRow> batch;
        {
            std::unique_lock lock(m_mutex);
            // Retention works in small steps while nothing waits, and once at start.
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty() || trimDue; });
            if (m_queue.empty() && m_stop) break;
            if (!m_queue.empty()) {
                batch = std::move(m_queue.front());
                m_queue.pop_front();
                m_queuedRows -= batch.size();
                // Batches that queued up while the last one was written go in together.
                while (!m_queue.empty() && batch.size() < 8192) {
                    std::vector<ArchiveRow>& next = m_queue.front();
                    m_queuedRows -= next.size();
                    batch.insert(batch.end(), std::make_move_iterator(next.begin()),
                                 std::make_move_iterator(next.end()));
                    m_queue.pop_front();
                }
            }
            m_busy = true;
        }
        if (!batch.empty()) {
            if (m_archive.WriteBatch(batch))
                trimDue = true;
            else
                NoteFailure(m_archive.Error());
        } else if (trimDue) {
            trimDue = m_archive.TrimStep(m_retention, m_nowUnix());
            m_rowsTrimmed = m_archive.RowsTrimmed();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_busy = false;
    }
    m_idle.notify_all();
}

}  // namespace torvane
