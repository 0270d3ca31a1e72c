// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// A span of each day in local time, "22:00-07:00": from its start up to (not including) its
// end; an end before the start runs past midnight. Start and end equal: the whole day.
struct DailySpan {
    int fromMinute = 0;  // minutes after midnight, 0..1439
    int toMinute = 0;

    bool Contains(int minuteOfDay) const {
        if (fromMinute == toMinute) return true;
        if (fromMinute < toMinute) return minuteOfDay >= fromMinute && minuteOfDay < toMinute;
        return minuteOfDay >= fromMinute || minuteOfDay < toMinute;
    }
    bool operator==(const DailySpan&) const = default;
};

// "HH:MM-HH:MM" (blanks around the dash allowed) as a span; none for anything else.
std::optional<DailySpan> ReadDailySpan(std::string_view text);
// The span's stored form, "22:00-07:00".
std::string DailySpanText(const DailySpan& span);

}  // namespace torvane
