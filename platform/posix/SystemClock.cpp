// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/SystemClock.h"

#include <ctime>

namespace torvane {

std::int64_t SystemClock::NowUnix() const {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t SystemClock::MonotonicMs() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12000 + 345 = 12345.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

CivilTime SystemClock::ToLocal(std::int64_t unixSeconds) const {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // Fills the local tm rather than the static buffer that localtime shares between callers.
    localtime_r(&t, &tm);
    return FromTm(tm);
}

std::int64_t SystemClock::FromLocal(const CivilTime& local) const {
    std::tm tm = ToTm(local);
    // mktime reads the fields in the process's time zone and carries over fields out of range.
    return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace torvane
