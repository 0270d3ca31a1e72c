// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeMutes.h"

#include <algorithm>

#include "router/AlertKind.h"

namespace torvane {

std::string SourceAddressOf(const std::string& source) {
    // For "[2001:db8::1]:80" the bracket closes at index 12, so 11 characters are taken from index
    // 1. Without a closing bracket the text is returned whole.
    if (source.starts_with('[')) {
        const auto close = source.find(']');
        return close == std::string::npos ? source : source.substr(1, close - 1);
    }
    // One colon: an IPv4 address and its port. More: an IPv6 address written bare.
    const auto colon = source.find(':');
    // Cutting a bare IPv6 address at its first colon would leave only its first group, so a second
    // colon, like no colon at all, returns the text unchanged.
    if (colon == std::string::npos || source.find(':', colon + 1) != std::string::npos) return source;
    return source.substr(0, colon);
}

// The port is dropped here, so two connections from one address give equal keys as long as kind
// and name agree.
MuteKey MuteKeyOf(const AlertRecord& alert) {
    return {KindOfAlert(alert.category, alert.direction), alert.name, SourceAddressOf(alert.source)};
}

// Const because the const queries call it to clean the mutable list before they read it. A mute
// ends at the very millisecond of its limit, and the change callback isn't run.
void NoticeMutes::DropExpired() const {
    const std::int64_t now = m_clock.MonotonicMs();
    std::erase_if(m_mutes, [now](const Entry& mute) { return mute.untilMs <= now; });
}

void NoticeMutes::Mute(const MuteKey& key) {
    // Removing the equal key first keeps one entry per key. As the renewed mute is then appended,
    // the list stays ordered from oldest to newest.
    std::erase_if(m_mutes, [&key](const Entry& mute) { return mute.key == key; });
    DropExpired();
    // Both limits lie 3,600,000 ms ahead, the second written as 3600 s. Only the monotonic one
    // decides when the mute ends.
    m_mutes.push_back({key, m_clock.MonotonicMs() + kMuteMs, m_clock.NowUnix() + kMuteMs / 1000});
    // Called last, so a callback that asks for the active mutes already sees the new one.
    if (m_changed) m_changed();
}

bool NoticeMutes::Muted(const AlertRecord& alert) const {
    // With no mutes this saves building a key for the alert.
    if (m_mutes.empty()) return false;
    return Muted(MuteKeyOf(alert));
}

bool NoticeMutes::Muted(const MuteKey& key) const {
    if (m_mutes.empty()) return false;
    DropExpired();
    return std::any_of(m_mutes.begin(), m_mutes.end(), [&key](const Entry& mute) { return mute.key == key; });
}

std::vector<NoticeMutes::Entry> NoticeMutes::Active() const {
    DropExpired();
    return m_mutes;
}

void NoticeMutes::UnmuteAll() {
    // The callback runs even if there was nothing to clear.
    m_mutes.clear();
    if (m_changed) m_changed();
}

namespace {

// The text with %1, %2, ... replaced in one pass, so that a value holding a mark stays as it is.
std::string Filled(const std::string& text, std::initializer_list<const std::string*> values) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // '1' gives index 0. A character below '1' gives a negative number that wraps to a huge
        // one and fails the range test, as does a '%' at the very end, so both are copied as they
        // are.
        const auto index = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '1') : values.size();
        if (text[i] == '%' && index < values.size()) {
            out += **(values.begin() + index);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> MuteLines(const NoticeMutes& mutes, const LanguageTable& language, const IClock& clock) {
    std::vector<std::string> lines;
    for (const NoticeMutes::Entry& mute : mutes.Active()) {
        // "HH:MM" of the local "YYYY-MM-DD HH:MM:SS".
        const std::string until = LocalTimeText(clock, mute.untilUnix, TimeTextStyle::DateTime).substr(11, 5);
        // The order of the values is fixed by the marks in the language text: %1 is the name, %2
        // the source and %3 the end time.
        lines.push_back(Filled(language.GetText("MENU_MuteLine"), {&mute.key.name, &mute.key.source, &until}));
    }
    return lines;
}

}  // namespace torvane
