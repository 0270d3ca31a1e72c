// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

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

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(int year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

enum class TimeTextStyle {
    Date,      // "YYYY-MM-DD"
    DateTime,  // "YYYY-MM-DD HH:MM:SS"
    Iso8601,   // "YYYY-MM-DDTHH:MM:SS+HH:MM", the zone's offset at that instant
};

// The one way an instant becomes local time text.
inline std::string LocalTimeText(const IClock& clock, std::int64_t unixSeconds, TimeTextStyle style) {
    const CivilTime t = clock.ToLocal(unixSeconds);
    char buffer[64];
    if (style == TimeTextStyle::Date) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d%c%02d:%02d:%02d", t.year % 10000, t.month % 100, t.day % 100,
                  style == TimeTextStyle::Iso8601 ? 'T' : ' ', t.hour % 100, t.minute % 100, t.second % 100);
    std::string text = buffer;
    if (style != TimeTextStyle::Iso8601) return text;
    // The offset is what the local reading of the instant is ahead of UTC.
    const std::int64_t localSeconds =
        DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    const std::int64_t offset = (localSeconds - unixSeconds) / 60;
    const std::int64_t magnitude = offset < 0 ? -offset : offset;
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(magnitude / 60 % 100),
                  static_cast<int>(magnitude % 60));
    return text + buffer;
}

}  // namespace torvane
