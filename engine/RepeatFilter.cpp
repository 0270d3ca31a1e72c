// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RepeatFilter.h"

namespace torvane {

bool RepeatFilter::Repeats(const std::string& key, std::int64_t nowUnix) {
    if (m_any && key == m_last && m_interval != 0 && nowUnix - m_lastUnix < m_interval) return true;
    m_any = true;
    m_last = key;
    m_lastUnix = nowUnix;
    return false;
}

std::string ShownAlertKey(const AlertRecord& alert, int threatCount) {
    if (alert.category == "BLK") return alert.category;
    std::string key =
        alert.category + '|' + alert.direction + '|' + alert.name + '|' + alert.action + '|' + alert.severity;
    if (alert.direction != "L2W") key += '|' + std::to_string(threatCount);
    return key;
}

std::string StaleAlertKey(const AlertRecord& alert) {
    return alert.category + '|' + alert.direction + '|' + alert.name + '|' + alert.action + '|' + alert.severity + '|' +
           alert.sid;
}

}  // namespace torvane
