// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/AlertRecord.h"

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

// The tray icon (resource id) of a notice kind.
int TrayIconOf(NoticeKind kind);

// How long a notice of this kind stays on screen before it goes (the pop-up's stay, a
// notification's expiry): the one place to change it.
int StayMsOf(NoticeKind kind);

// "message", "alert" or "block".
const char* NoticeKindName(NoticeKind kind);

// The seconds a block lasts.
inline constexpr int kBlockSeconds = 300;

}  // namespace torvane
