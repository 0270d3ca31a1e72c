// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "router/AlertRecord.h"

namespace torvane {

// Holds back a notice that says what the last one let through said, within the interval.
class RepeatFilter {
public:
    // interval: the repeat threshold in seconds, 0 = none; it outlives the filter.
    explicit RepeatFilter(const int& interval) : m_interval(interval) {}

    // Whether key at nowUnix repeats the last key let through; if not, it becomes the last.
    // A clock set back counts as within the interval.
    bool Repeats(const std::string& key, std::int64_t nowUnix);

private:
    const int& m_interval;
    std::string m_last;
    std::int64_t m_lastUnix = 0;
    bool m_any = false;
};

// Writes into key what a shown alert's notice says: a block notice names nothing of its line,
// an inbound attack the count of attacks, which never repeats. key is reused, so that the hot
// path makes no new string.
const std::string& ShownAlertKey(const AlertRecord& alert, int threatCount, std::string& key);
// Writes into key what identifies a line the clock check withheld: such lines are filed once
// per interval, so that replays of one captured line cannot push genuine alerts out of the history.
const std::string& StaleAlertKey(const AlertRecord& alert, std::string& key);

}  // namespace torvane
