// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RepeatFilter.h"

#include <initializer_list>

namespace torvane {

// Tells whether a key equals the last one let through less than the interval ago; the functions
// below build the keys in the caller's string.
bool RepeatFilter::Repeats(const std::string& key, std::int64_t nowUnix) {
    // A repeat leaves m_lastUnix alone: with interval 10, equal keys at 0, 6 and 12 give false,
    // true, false.
    if (m_any && key == m_last && m_interval != 0 && nowUnix - m_lastUnix < m_interval) return true;
    m_any = true;
    m_last = key;
    m_lastUnix = nowUnix;
    return false;
}

namespace {
void Join(std::string& key, std::initializer_list<const std::string*> fields) {
    key.clear();
    for (const std::string* field : fields) {
        key += *field;
        key += '|';
    }
}
}  // namespace

const std::string& ShownAlertKey(const AlertRecord& alert, int threatCount, std::string& key) {
    if (alert.category == "BLK") {
        Join(key, {&alert.category});
        return key;
    }
    Join(key, {&alert.category, &alert.direction, &alert.name, &alert.action, &alert.severity});
    // ShowAlert raises the count before each such alert, so their keys differ and none is a
    // repeat.
    if (alert.direction != "L2W") key += std::to_string(threatCount);
    return key;
}

const std::string& StaleAlertKey(const AlertRecord& alert, std::string& key) {
    Join(key, {&alert.category, &alert.direction, &alert.name, &alert.action, &alert.severity, &alert.sid});
    return key;
}

}  // namespace torvane
