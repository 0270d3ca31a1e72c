// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeMutes.h"

#include <algorithm>

#include "router/AlertKind.h"

namespace torvane {

std::string SourceAddressOf(const std::string& source) {
    if (source.starts_with('[')) {
        const auto close = source.find(']');
        return close == std::string::npos ? source : source.substr(1, close - 1);
    }
    // One colon: an IPv4 address and its port. More: an IPv6 address written bare.
    const auto colon = source.find(':');
    if (colon == std::string::npos || source.find(':', colon + 1) != std::string::npos) return source;
    return source.substr(0, colon);
}

MuteKey MuteKeyOf(const AlertRecord& alert) {
    return {KindOfAlert(alert.category, alert.direction), alert.name, SourceAddressOf(alert.source)};
}

void NoticeMutes::DropExpired() const {
    const std::int64_t now = m_clock.MonotonicMs();
    std::erase_if(m_mutes, [now](const Entry& mute) { return mute.untilMs <= now; });
}

void NoticeMutes::Mute(const MuteKey& key) {
    std::erase_if(m_mutes, [&key](const Entry& mute) { return mute.key == key; });
    DropExpired();
    m_mutes.push_back({key, m_clock.MonotonicMs() + kMuteMs, m_clock.NowUnix() + kMuteMs / 1000});
    if (m_changed) m_changed();
}

bool NoticeMutes::Muted(const AlertRecord& alert) const {
    if (m_mutes.empty()) return false;
    DropExpired();
    const MuteKey key = MuteKeyOf(alert);
    return std::any_of(m_mutes.begin(), m_mutes.end(), [&key](const Entry& mute) { return mute.key == key; });
}

std::vector<NoticeMutes::Entry> NoticeMutes::Active() const {
    DropExpired();
    return m_mutes;
}

void NoticeMutes::UnmuteAll() {
    m_mutes.clear();
    if (m_changed) m_changed();
}

}  // namespace torvane
