#pragma once
#include <ctime>

#include "platform/Clock.h"

namespace torvane::test {

// Virtual time; local time is UTC so tests do not depend on the machine's zone.
class FakeClock : public IClock {
public:
    std::int64_t NowUnix() const override { return m_unix; }
    std::int64_t MonotonicMs() const override { return m_monoMs; }
    CivilTime ToLocal(std::int64_t unixSeconds) const override {
        const auto t = static_cast<std::time_t>(unixSeconds);
        std::tm tm{};
        gmtime_r(&t, &tm);
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
    std::int64_t FromLocal(const CivilTime& c) const override {
        std::tm tm{};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        tm.tm_sec = c.second;
        return static_cast<std::int64_t>(timegm(&tm));
    }

    void SetLocal(const CivilTime& c) { m_unix = FromLocal(c); }
    void AdvanceMs(std::int64_t ms) {
        m_monoMs += ms;
        m_subSecondMs += ms;
        m_unix += m_subSecondMs / 1000;
        m_subSecondMs %= 1000;
    }

private:
    std::int64_t m_unix = 1242287000;  // 2009-05-14
    std::int64_t m_monoMs = 1000000;
    std::int64_t m_subSecondMs = 0;
};

}  // namespace torvane::test
