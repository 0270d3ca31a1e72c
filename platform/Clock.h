#pragma once
#include <cstdint>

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
