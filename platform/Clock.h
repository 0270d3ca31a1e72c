// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <ctime>

namespace torvane {

// A broken-down local civil time (no time zone stored).
struct CivilTime {
    int year = 1970;  // e.g. 2009
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;
    int second = 0;
};

inline std::tm ToTm(const CivilTime& c) {
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_isdst = -1;  // let the zone rules decide
    return tm;
}

inline CivilTime FromTm(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Wall clock, local-time conversion and a monotonic clock. One per program.
class IClock {
public:
    IClock() = default;
    IClock(const IClock&) = delete;
    IClock& operator=(const IClock&) = delete;
    virtual ~IClock() = default;

    // Seconds since 1970-01-01 UTC.
    virtual std::int64_t NowUnix() const = 0;
    // Milliseconds from an arbitrary origin; never goes backwards.
    virtual std::int64_t MonotonicMs() const = 0;
    // Local time of the given instant under the local time zone rules.
    virtual CivilTime ToLocal(std::int64_t unixSeconds) const = 0;
    // Instant of a local civil time; daylight saving decided by the zone rules.
    virtual std::int64_t FromLocal(const CivilTime& local) const = 0;
};

}  // namespace torvane
