// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryWriter.h"

#include <chrono>
#include <iterator>

namespace torvane {

// Queues accepted lines from the caller and hands them in batches to the sinks on one background
// thread. Submit, Flush and Run share the queue and two running counts under one mutex, but the
// sinks run with it released, so a slow sink does not hold up Submit. Flush waits until the
// written count reaches the submitted count it saw on entry. At the end the stop flag is set and
// the thread joined, after Run has emptied the queue.
HistoryWriter::~HistoryWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void HistoryWriter::Submit(std::vector<std::string>& lines) {
    if (lines.empty()) return;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
        m_submittedCount += lines.size();
        if (m_queue.empty())
            m_queue.swap(lines);
        else
            m_queue.insert(m_queue.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        // With 4000 lines queued and 200 more submitted, the 104 oldest go and both skip counts
        // rise by 104.
        if (m_queue.size() > kQueueLines) {
            const std::size_t excess = m_queue.size() - kQueueLines;
            m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(excess));
            m_skippedQueued += excess;
            m_skippedTotal += excess;
        }
    }
    lines.clear();
    m_wake.notify_one();
}

void HistoryWriter::Flush() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_submittedCount;
    if (m_writtenCount >= target) return;
    ++m_flushWaiters;
    m_wake.notify_one();
    m_written.wait(lock, [&] { return m_writtenCount >= target; });
    --m_flushWaiters;
}

std::uint64_t HistoryWriter::Skipped() const {
    const std::lock_guard lock(m_mutex);
    return m_skippedTotal;
}

void HistoryWriter::Run() {
    using Clock = std::chrono::steady_clock;
    const auto every = std::chrono::milliseconds(kCommitEveryMs);
    // One interval back, so the first batch goes out without a delay.
    auto lastCommit = Clock::now() - every;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        // The queue can be empty here only when stopping; lines still queued are written first.
        if (m_queue.empty()) return;
        // Group commit: lines accepted within the interval share one write and its syncs.
        const auto due = lastCommit + every;
        while (!m_stop && m_flushWaiters == 0 && Clock::now() < due)
            m_wake.wait_until(lock, due);
        HistoryBatch batch;
        batch.lines.swap(m_queue);
        batch.skipped = m_skippedQueued;
        m_skippedQueued = 0;
        // Includes lines the full queue let go, so a Flush whose target counts them still ends.
        const std::uint64_t upTo = m_submittedCount;
        lock.unlock();
        lastCommit = Clock::now();
        for (IHistoryBatchSink* sink : m_sinks)
            sink->WriteBatch(batch);
        lock.lock();
        m_writtenCount = upTo;
        m_written.notify_all();
    }
}

}  // namespace torvane
