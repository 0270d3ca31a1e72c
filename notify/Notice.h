// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/AlertRecord.h"
#include "tray/TrayImage.h"

namespace torvane {

// How a notice is shown: its tray icon, stay time and sound. A recalled alert shows as plain.
enum class NoticeKind { Plain, Alert, Block };

// What a notice tells, and so how the pop-up lays it out.
enum class NoticeLayout { Message, Attack, Block };

enum class PieceRole {
    Words,  // the language table's words
    Value,  // what this notice is about (name, action, severity, count): drawn heavier
    Mark,   // brackets and the message mark of the notice's text form; never drawn
};

struct NoticePiece {
    std::string text;  // UTF-8, the language table's words and the router's names and messages
    PieceRole role = PieceRole::Words;
    bool operator==(const NoticePiece&) const = default;
};
using NoticeSentence = std::vector<NoticePiece>;

// One notice, made once by the composer and read by every consumer: the pop-up, the desktop
// notification, the headless line and the tray icon.
struct Notice {
    NoticeKind kind = NoticeKind::Plain;
    NoticeLayout layout = NoticeLayout::Message;
    std::string title;                      // empty for administrator messages
    std::vector<NoticeSentence> sentences;  // attack: 4, block: 3, message: 1
    int blockSeconds = 0;                   // block notices: the seconds of the block so far
    int threatCount = 0;                    // attacks on this host so far, when shown
    std::string router;                     // the sender of the line it came from, when shown
    // The alert that has just arrived with this notice; none for messages, recalls and the
    // block count-down's refreshes.
    std::optional<AlertRecord> alert;

    // The sentences as text, words and marks, joined by separator.
    std::string Text(std::string_view separator) const;
};

// The words and marks of one sentence.
std::string SentenceText(const NoticeSentence& sentence);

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
