// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <ctime>

#include "platform/Clock.h"

namespace torvane::test {

// Virtual time; local time is UTC so tests do not depend on the machine's zone. Threads of the
// code under test (the archive's writer, the intake's reader) may read it while the test moves it.
class FakeClock : public IClock {
public:
    // Wall-clock seconds and monotonic milliseconds are kept apart; neither moves until a test
    // calls SetLocal or AdvanceMs.
    std::int64_t NowUnix() const override { return m_unix; }
    std::int64_t MonotonicMs() const override { return m_monoMs; }
    CivilTime ToLocal(std::int64_t unixSeconds) const override {
        const auto t = static_cast<std::time_t>(unixSeconds);
        std::tm tm{};
        gmtime_r(&t, &tm);
        return FromTm(tm);
    }
    std::int64_t FromLocal(const CivilTime& c) const override {
        std::tm tm = ToTm(c);
        return static_cast<std::int64_t>(timegm(&tm));
    }

    // Moves only the wall clock; monotonic time and the sub-second remainder stay as they were.
    void SetLocal(const CivilTime& c) { m_unix = FromLocal(c); }
    void AdvanceMs(std::int64_t ms) {
        m_monoMs += ms;
        // Carries the part below a second, so short steps add up: two calls with 600 leave m_unix
        // one second later and 200 here.
        m_subSecondMs += ms;
        m_unix += m_subSecondMs / 1000;
        m_subSecondMs %= 1000;
    }

private:
    std::atomic<std::int64_t> m_unix = 1242287000;  // 2009-05-14
    std::atomic<std::int64_t> m_monoMs = 1000000;
    std::int64_t m_subSecondMs = 0;
};

}  // namespace torvane::test
