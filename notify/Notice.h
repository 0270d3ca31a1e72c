// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "router/AlertRecord.h"
#include "tray/TrayImage.h"

namespace torvane {

// How a notice is shown: its tray icon, stay time and sound. A recalled alert shows as plain.
enum class NoticeKind { Plain, Alert, Block };

// What a notice tells, and so which layout each view draws for it.
enum class NoticeTopic {
    Message,    // an administrator's message
    Attack,     // an attack on this host from outside: with the threat count
    Infection,  // this host may be infected (an alert from the inside out): with advice
    Block,      // the router has cut this host off: with the seconds so far
    Summary,    // a burst of different alerts, counted: with its tally and span
    CatchUp,    // what came while notices were quiet: with its tally and span
};
// Each view's table of layouts holds one row per topic, in this order.
inline constexpr int kNoticeTopicCount = static_cast<int>(NoticeTopic::CatchUp) + 1;

// Whether a table of layouts has one row per topic, in the enum's order.
template <typename Row, std::size_t N>
constexpr bool OneRowPerTopic(const Row (&rows)[N]) {
    int i = 0;
    for (const Row& row : rows)
        if (static_cast<int>(row.topic) != i++) return false;
    return i == kNoticeTopicCount;
}

// A span of time in Unix seconds, both ends included: what a notice tells about, and what
// History shows when the notice is clicked.
struct NoticeSpan {
    std::int64_t fromUnix = 0;
    std::int64_t toUnix = 0;
    bool operator==(const NoticeSpan&) const = default;
};

// Alike alerts (one category, name and source) shown as one notice that is updated in place.
struct NoticeIncident {
    std::uint64_t id = 0;        // the incident's own number in this run, from 1; its bubble follows it
    int count = 1;               // the alerts of the incident so far, this one counted
    std::int64_t sinceUnix = 0;  // when its first alert came
    std::string sinceClock;      // that time as the notice words it: local "14:02"
    bool operator==(const NoticeIncident&) const = default;
};

// The alerts a summary or a catch-up counts, by what they were.
struct NoticeTally {
    int attacks = 0;   // attacks and infections
    int blocks = 0;    // network blocks
    int messages = 0;  // administrator's messages
    int Total() const { return attacks + blocks + messages; }
    bool operator==(const NoticeTally&) const = default;
};

// One notice as values, made once by the composer and rendered by each view in its own way:
// the pop-up, the desktop notification, the headless line. Texts are UTF-8, as the router
// sent them; the words around them come from the language table when a view renders them.
struct Notice {
    NoticeKind kind = NoticeKind::Plain;
    NoticeTopic topic = NoticeTopic::Message;
    std::string category;  // the alert's category ("ATK", "BLK", ...), which names the title
    std::string name;      // the threat's name
    std::string action;    // what the router did ("Block", "Pass", "Reset", "Destroy", ...)
    std::string severity;  // "L", "M", "H", or whatever the router sent
    int threatCount = 0;   // attacks on this host so far, when shown
    int blockSeconds = 0;  // block notices: the seconds of the block so far
    std::string message;   // an administrator's message
    std::string router;    // the sender of the line it came from, when shown
    // The alert that has just arrived with this notice; none for messages, recalls and the
    // block count-down's refreshes.
    std::optional<AlertRecord> alert;
    // Set while alike alerts are grouped: how many, since when; none for a lone notice.
    std::optional<NoticeIncident> incident;
    // Summary and CatchUp: what they count.
    NoticeTally tally;
    // The span a click opens in History (a summary's, a catch-up's, an incident's); none for
    // a notice of one alert, which opens that alert.
    std::optional<NoticeSpan> opens;
    // Shown with critical urgency whatever its kind: a block while notices are quiet, so that
    // the desktop's own quiet mode lets it through.
    bool critical = false;
    // Shown to nobody: the user muted alerts like it for a while (see NoticeMutes).
    bool muted = false;
    // Shown to nobody yet: held back while notices are quiet; the catch-up tells of it.
    bool held = false;

    bool operator==(const Notice&) const = default;
};

// How each notice kind is shown. A vocabulary of its own beside the archive's alert kinds: attacks
// and viruses both show as alerts, unblocks and recalls as plain notices.
struct NoticeKindInfo {
    NoticeKind kind;
    const char* name;    // the headless line's and its JSON's kind
    TrayImage trayIcon;  // the tray icon while the notice is the newest
    int stayMs;          // how long it stays on screen (the pop-up's stay, a notification's expiry)
    bool urgent;         // a desktop notification's urgency is critical rather than normal
};

const NoticeKindInfo& NoticeKindInfoOf(NoticeKind kind);

inline TrayImage TrayIconOf(NoticeKind kind) {
    return NoticeKindInfoOf(kind).trayIcon;
}
inline int StayMsOf(NoticeKind kind) {
    return NoticeKindInfoOf(kind).stayMs;
}
inline const char* NoticeKindName(NoticeKind kind) {
    return NoticeKindInfoOf(kind).name;
}

// The seconds a block lasts.
inline constexpr int kBlockSeconds = 300;

}  // namespace torvane
