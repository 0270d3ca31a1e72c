// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "fakes/FakeClock.h"
#include "platform/EventLoop.h"
#include "platform/Timers.h"

namespace torvane::test {

// A single-threaded event loop on virtual time: posted calls (which may come from any
// thread), and callbacks scheduled at a virtual time (a datagram arriving, a timer).
// Waiting advances the clock. Counts what it dispatches while a posted call runs (a nested
// loop).
class FakeEventLoop : public ICallPoster, public ITimers {
public:
    explicit FakeEventLoop(FakeClock& clock) : m_clock(clock) {}

    std::size_t postedCalls = 0;  // every call ever posted
    int waits = 0;
    int handlersRunning = 0;  // posted calls on the stack
    int dispatchesInsideHandler = 0;

    void PostCall(std::function<void()> call) override {
        const std::lock_guard lock(m_callsMutex);
        ++postedCalls;
        m_calls.push_back(std::move(call));
    }
    // Runs at virtual monotonic time atMs (absolute), inside a wait or a dispatch.
    void ScheduleAt(std::int64_t atMs, std::function<void()> event) { m_scheduled.emplace(atMs, std::move(event)); }

    // One turn: due events, then the calls posted so far.
    bool DispatchWaiting() {
        if (handlersRunning > 0) ++dispatchesInsideHandler;
        bool any = RunDueEvents();
        std::deque<std::function<void()>> calls;
        {
            const std::lock_guard lock(m_callsMutex);
            calls.swap(m_calls);
        }
        for (auto& call : calls) {
            ++handlersRunning;
            call();
            --handlersRunning;
            any = true;
        }
        return any;
    }
    void WaitAndDispatch(std::int64_t timeoutMs) {
        ++waits;
        const std::int64_t until = m_clock.MonotonicMs() + timeoutMs;
        if (QueuedCalls() == 0) {
            const std::int64_t next = m_scheduled.empty() ? until : std::min(until, m_scheduled.begin()->first);
            if (next > m_clock.MonotonicMs()) m_clock.AdvanceMs(next - m_clock.MonotonicMs());
        }
        DispatchWaiting();
    }
    void SetTimer(int id, int periodMs, std::function<void()> onTick) override {
        const int generation = ++m_timerGeneration[id];
        ScheduleTick(id, generation, periodMs, std::move(onTick));
    }
    void KillTimer(int id) override { ++m_timerGeneration[id]; }
    bool TimerRuns(int id) const {
        const auto current = m_timerGeneration.find(id);
        return current != m_timerGeneration.end() && m_live.count({id, current->second}) > 0;
    }
    // Lets virtual time pass, running timers and scheduled events as they fall due.
    void AdvanceMs(std::int64_t ms) {
        const std::int64_t until = m_clock.MonotonicMs() + ms;
        while (!m_scheduled.empty() && m_scheduled.begin()->first <= until) {
            const std::int64_t at = m_scheduled.begin()->first;
            if (at > m_clock.MonotonicMs()) m_clock.AdvanceMs(at - m_clock.MonotonicMs());
            RunDueEvents();
            RunUntilIdle();
        }
        if (until > m_clock.MonotonicMs()) m_clock.AdvanceMs(until - m_clock.MonotonicMs());
    }

    // Runs every queued call (the main loop between handlers).
    void RunUntilIdle() {
        while (DispatchWaiting()) {
        }
    }
    std::size_t QueuedCalls() {
        const std::lock_guard lock(m_callsMutex);
        return m_calls.size();
    }

private:
    void ScheduleTick(int id, int generation, int periodMs, std::function<void()> onTick) {
        m_live.insert({id, generation});
        ScheduleAt(m_clock.MonotonicMs() + periodMs, [this, id, generation, periodMs, onTick] {
            m_live.erase({id, generation});
            if (m_timerGeneration[id] != generation) return;
            ScheduleTick(id, generation, periodMs, onTick);
            onTick();
        });
    }

    bool RunDueEvents() {
        bool any = false;
        while (!m_scheduled.empty() && m_scheduled.begin()->first <= m_clock.MonotonicMs()) {
            auto event = std::move(m_scheduled.begin()->second);
            m_scheduled.erase(m_scheduled.begin());
            event();
            any = true;
        }
        return any;
    }

    FakeClock& m_clock;
    std::mutex m_callsMutex;
    std::deque<std::function<void()>> m_calls;
    std::multimap<std::int64_t, std::function<void()>> m_scheduled;
    std::map<int, int> m_timerGeneration;
    std::set<std::pair<int, int>> m_live;
};

}  // namespace torvane::test
