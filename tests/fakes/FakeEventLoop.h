// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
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
    std::unique_ptr<ITimer> MakeTimer(std::function<void()> onTick) override {
        return std::make_unique<Timer>(*this, std::move(onTick));
    }
    // Timers started and not stopped.
    int RunningTimers() const { return m_runningTimers; }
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
    // Ticks scheduled on virtual time; a tick of a stopped, restarted or destroyed timer is
    // dropped.
    class Timer : public ITimer {
    public:
        Timer(FakeEventLoop& loop, std::function<void()> onTick) : m_loop(loop), m_state(std::make_shared<State>()) {
            m_state->onTick = std::move(onTick);
        }
        ~Timer() override { Stop(); }
        void Start(int periodMs) override {
            Stop();
            m_state->running = true;
            ++m_loop.m_runningTimers;
            Schedule(m_state->generation, periodMs);
        }
        void Stop() override {
            ++m_state->generation;
            if (!m_state->running) return;
            m_state->running = false;
            --m_loop.m_runningTimers;
        }
        bool IsRunning() const override { return m_state->running; }

    private:
        struct State {
            int generation = 0;
            bool running = false;
            std::function<void()> onTick;
        };
        void Schedule(int generation, int periodMs) {
            const std::weak_ptr<State> weak = m_state;
            m_loop.ScheduleAt(m_loop.m_clock.MonotonicMs() + periodMs, [this, weak, generation, periodMs] {
                const auto state = weak.lock();
                if (!state || state->generation != generation) return;
                Schedule(generation, periodMs);
                state->onTick();
            });
        }
        FakeEventLoop& m_loop;
        std::shared_ptr<State> m_state;
    };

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
    int m_runningTimers = 0;
};

}  // namespace torvane::test
