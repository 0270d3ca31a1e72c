// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/ReplayMemory.h"

#include <algorithm>

namespace torvane {

ReplayMemory::Sight ReplayMemory::See(const Key& key, std::int64_t nowUnix, std::int64_t expiresUnix) {
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        Entry& entry = found->second;
        entry.expiresUnix = std::max(entry.expiresUnix, expiresUnix);
        const std::int64_t since = nowUnix - entry.firstSeenUnix;
        return since <= kReuseSeconds && since >= -kReuseSeconds ? Sight::Again : Sight::Replay;
    }
    // Full, a sweep runs at most once a second: a flood of new pairs must not cost one each.
    if (m_entries.size() >= m_sweepAt || (m_entries.size() >= m_capacity && nowUnix != m_sweptUnix))
        ForgetExpired(nowUnix);
    if (m_entries.size() >= m_capacity) return Sight::Full;
    m_entries.emplace(key, Entry{nowUnix, expiresUnix});
    return Sight::First;
}

void ReplayMemory::ForgetExpired(std::int64_t nowUnix) {
    m_sweptUnix = nowUnix;
    std::erase_if(m_entries, [nowUnix](const auto& item) { return item.second.expiresUnix < nowUnix; });
    m_sweepAt = std::max<std::size_t>(1024, 2 * m_entries.size());
}

}  // namespace torvane
