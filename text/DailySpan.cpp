// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/DailySpan.h"

#include <cstdio>

namespace torvane {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "HH:MM" at the start of text, as minutes after midnight; the text after it is left in text.
std::optional<int> ReadClock(std::string_view& text) {
    // The length test comes first so the fixed indexes stay inside the view; a failed read leaves
    // text unmoved.
    if (text.size() < 5 || !IsDigit(text[0]) || !IsDigit(text[1]) || text[2] != ':' || !IsDigit(text[3]) ||
        !IsDigit(text[4]))
        return std::nullopt;
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    if (hours > 23 || minutes > 59) return std::nullopt;
    text.remove_prefix(5);
    return hours * 60 + minutes;
}

void SkipBlanks(std::string_view& text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
}

}  // namespace

// Blanks may surround either time, and the order of the two is not checked: " 22:00 - 07:30" gives
// {1320, 450}.
std::optional<DailySpan> ReadDailySpan(std::string_view text) {
    SkipBlanks(text);
    const std::optional<int> from = ReadClock(text);
    SkipBlanks(text);
    if (!from || text.empty() || text.front() != '-') return std::nullopt;
    text.remove_prefix(1);
    SkipBlanks(text);
    const std::optional<int> to = ReadClock(text);
    SkipBlanks(text);
    // Anything left after the second time rejects the whole text, as in "08:00-09:00x".
    if (!to || !text.empty()) return std::nullopt;
    return DailySpan{*from, *to};
}

std::string DailySpanText(const DailySpan& span) {
    char buffer[16];
    // The remainders hold each number to three characters even when negative, so four numbers,
    // three separators and the terminator fit the 16 bytes exactly.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d-%02d:%02d", span.fromMinute / 60 % 100, span.fromMinute % 60,
                  span.toMinute / 60 % 100, span.toMinute % 60);
    return buffer;
}

}  // namespace torvane
