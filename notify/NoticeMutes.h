// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lang/LanguageTable.h"
#include "platform/Clock.h"
#include "router/AlertRecord.h"

namespace torvane {

// What a mute matches: the alert's kind (an AlertKind name), its threat name and the address
// it came from, without the port, which an attacker changes with every connection.
struct MuteKey {
    std::string kind;
    std::string name;
    std::string source;
    bool operator==(const MuteKey&) const = default;
};
MuteKey MuteKeyOf(const AlertRecord& alert);
// "203.0.113.5:4444" -> "203.0.113.5", "[2001:db8::1]:80" -> "2001:db8::1"; other text as it is.
std::string SourceAddressOf(const std::string& source);

// Alerts the user asked not to be told about for a while. A muted alert is still filed (history
// file, archive, headless line); only its notice, sound and tray icon stay away. Time runs on
// the clock's monotonic milliseconds, so a changed wall clock neither ends nor stretches a mute.
class NoticeMutes {
public:
    explicit NoticeMutes(const IClock& clock) : m_clock(clock) {}

    struct Entry {
        MuteKey key;
        std::int64_t untilMs = 0;    // on the monotonic clock
        std::int64_t untilUnix = 0;  // the same instant, for the menu to show
    };
    static constexpr std::int64_t kMuteMs = 3600 * 1000;

    // Mutes alerts like it for an hour from now (a mute already there starts over).
    void Mute(const MuteKey& key);
    bool Muted(const AlertRecord& alert) const;
    bool Muted(const MuteKey& key) const;
    // The mutes in force, oldest first.
    std::vector<Entry> Active() const;
    void UnmuteAll();
    // Runs after each change made through this object (not when a mute runs out).
    void OnChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
    void DropExpired() const;

    const IClock& m_clock;
    mutable std::vector<Entry> m_mutes;
    std::function<void()> m_changed;
};

// One line per mute in force for the tray's menu: "Slammer from 203.0.113.5 until 15:02".
std::vector<std::string> MuteLines(const NoticeMutes& mutes, const LanguageTable& language, const IClock& clock);

}  // namespace torvane
