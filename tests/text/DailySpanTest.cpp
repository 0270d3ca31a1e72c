// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/DailySpan.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

// What a hand-edited QuietHours reads as: a span, or none at all rather than a guess.
TEST(DailySpan, ReadsOnlyWholeClockTimes) {
    struct Case {
        const char* text;
        std::optional<DailySpan> span;
    } cases[] = {
        {"22:00-07:00", DailySpan{22 * 60, 7 * 60}},
        {" 08:30 - 12:05 ", DailySpan{8 * 60 + 30, 12 * 60 + 5}},
        {"00:00-00:00", DailySpan{0, 0}},
        {"23:59-00:00", DailySpan{23 * 60 + 59, 0}},
        {"", std::nullopt},
        {"22:00", std::nullopt},
        {"24:00-07:00", std::nullopt},
        {"22:60-07:00", std::nullopt},
        {"2:00-7:00", std::nullopt},
        {"22:00-07:00x", std::nullopt},
        {"22:00–07:00", std::nullopt},  // an en dash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadDailySpan(c.text), c.span);
        if (c.span) {
            EXPECT_EQ(ReadDailySpan(DailySpanText(*c.span)), c.span) << "its stored form reads back";
        }
    }
}

// Its start is in, its end is out, and a span past midnight holds both ends of the day.
TEST(DailySpan, HoldsItsMinutesAcrossMidnight) {
    struct Case {
        DailySpan span;
        int minute;
        bool in;
    } cases[] = {
        {{22 * 60, 7 * 60}, 22 * 60, true},
        {{22 * 60, 7 * 60}, 23 * 60 + 59, true},
        {{22 * 60, 7 * 60}, 0, true},
        {{22 * 60, 7 * 60}, 7 * 60 - 1, true},
        {{22 * 60, 7 * 60}, 7 * 60, false},
        {{22 * 60, 7 * 60}, 12 * 60, false},
        {{22 * 60, 7 * 60}, 22 * 60 - 1, false},
        {{9 * 60, 17 * 60}, 9 * 60, true},
        {{9 * 60, 17 * 60}, 17 * 60, false},
        {{9 * 60, 17 * 60}, 3 * 60, false},
        {{5 * 60, 5 * 60}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DailySpanText(c.span) + " at minute " + std::to_string(c.minute));
        EXPECT_EQ(c.span.Contains(c.minute), c.in);
    }
}

}  // namespace
}  // namespace torvane
