// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace torvane {

// A thread that hands queued items to a write function in batches, so that no disk write or
// sync waits on the event loop. Submit never waits for the write: the queue is bounded, and
// what a stuck disk lets pile up beyond the bound goes as the policy says. The end writes
// everything still queued.
template <typename Item>
class BackgroundWriter {
public:
    enum class WhenFull {
        DropOldest,    // the oldest queued items go (a file that keeps only the newest)
        RefuseNewest,  // the submit that does not fit is refused whole (a record that keeps all or says so)
    };
    struct Policy {
        std::size_t maxQueued = 4096;
        WhenFull whenFull = WhenFull::DropOldest;
        // At most one batch in each such interval, so that items close together share one
        // write and its syncs; a Flush or the end does not wait for it.
        std::int64_t commitEveryMs = 0;
        // Submits queued while the last batch was written join the next one up to this size.
        std::size_t joinUpTo = std::numeric_limits<std::size_t>::max();
    };
    struct Batch {
        std::vector<Item> items;
        std::uint64_t droppedBefore = 0;  // older items the full queue let go since the last batch
    };
    // write runs on the thread, one batch at a time, in submit order; it returns whether the
    // batch went in. idle, when given, runs on the thread while nothing is queued and idle
    // work is due (at the start and after each batch that went in); it returns whether more
    // is due.
    BackgroundWriter(Policy policy, std::function<bool(Batch&)> write, std::function<bool()> idle = nullptr)
        : m_policy(policy), m_write(std::move(write)), m_idle(std::move(idle)) {}
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;
    ~BackgroundWriter() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    // Starts the thread; Submit does so too.
    void Start() {
        const std::lock_guard lock(m_mutex);
        StartLocked();
    }
    // Queues the items (moved out of items). Returns how many were refused for want of room.
    std::size_t Submit(std::vector<Item>& items) {
        if (items.empty()) return 0;
        std::size_t refused = 0;
        bool wake = false;
        {
            const std::lock_guard lock(m_mutex);
            StartLocked();
            if (m_policy.whenFull == WhenFull::RefuseNewest && m_queued + items.size() > m_policy.maxQueued) {
                refused = items.size();
            } else {
                m_submitted += items.size();
                m_queued += items.size();
                m_queue.push_back(std::move(items));
                if (m_policy.whenFull == WhenFull::DropOldest) DropBeyondBound();
                // A thread waiting out its commit interval takes these when it ends: waking it
                // for each submit would only cost a wake on both sides.
                wake = !m_waitingForDue;
            }
        }
        items.clear();
        if (wake) m_wake.notify_one();
        return refused;
    }
    // Waits until every item submitted so far has been written or let go, and no idle step runs.
    void Flush() {
        std::unique_lock lock(m_mutex);
        const std::uint64_t target = m_submitted;
        ++m_flushWaiters;
        m_wake.notify_one();
        m_done.wait(lock, [&] { return m_written >= target && !m_busy; });
        --m_flushWaiters;
    }
    // Items the full queue let go since the start.
    std::uint64_t Dropped() const {
        const std::lock_guard lock(m_mutex);
        return m_droppedTotal;
    }

private:
    void StartLocked() {
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    void DropBeyondBound() {
        while (m_queued > m_policy.maxQueued) {
            std::vector<Item>& front = m_queue.front();
            const std::size_t drop = std::min(front.size(), m_queued - m_policy.maxQueued);
            front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(drop));
            if (front.empty()) m_queue.pop_front();
            m_queued -= drop;
            m_droppedQueued += drop;
            m_droppedTotal += drop;
        }
    }
    // The next batch: the oldest submit and those behind it, up to joinUpTo.
    Batch TakeBatch() {
        Batch batch;
        batch.items = std::move(m_queue.front());
        m_queue.pop_front();
        while (!m_queue.empty() && batch.items.size() < m_policy.joinUpTo) {
            std::vector<Item>& next = m_queue.front();
            batch.items.insert(batch.items.end(), std::make_move_iterator(next.begin()),
                               std::make_move_iterator(next.end()));
            m_queue.pop_front();
        }
        m_queued -= batch.items.size();
        batch.droppedBefore = std::exchange(m_droppedQueued, 0);
        return batch;
    }
    void Run() {
        using Clock = std::chrono::steady_clock;
        const auto every = std::chrono::milliseconds(m_policy.commitEveryMs);
        auto lastCommit = Clock::now() - every;
        bool idleDue = static_cast<bool>(m_idle);
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty() || idleDue; });
            if (m_queue.empty() && m_stop) break;
            const bool writing = !m_queue.empty();
            if (writing) {
                const auto due = lastCommit + every;
                m_waitingForDue = true;
                while (!m_stop && m_flushWaiters == 0 && Clock::now() < due)
                    m_wake.wait_until(lock, due);
                m_waitingForDue = false;
            }
            Batch batch = writing ? TakeBatch() : Batch{};
            const std::uint64_t settled = batch.items.size() + batch.droppedBefore;
            m_busy = true;
            lock.unlock();
            if (writing) {
                lastCommit = Clock::now();
                if (m_write(batch) && m_idle) idleDue = true;
            } else {
                idleDue = m_idle();
            }
            lock.lock();
            m_busy = false;
            m_written += settled;
            m_done.notify_all();
        }
    }

    const Policy m_policy;
    const std::function<bool(Batch&)> m_write;
    const std::function<bool()> m_idle;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::vector<Item>> m_queue;
    std::size_t m_queued = 0;
    std::uint64_t m_droppedQueued = 0;  // let go since the last batch
    std::uint64_t m_droppedTotal = 0;
    std::uint64_t m_submitted = 0;  // counting what the queue let go
    std::uint64_t m_written = 0;    // written, failed or let go
    int m_flushWaiters = 0;
    bool m_waitingForDue = false;  // the thread holds queued items until its next commit
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace torvane
