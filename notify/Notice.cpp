// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/Notice.h"

#include "tray/TrayIcon.h"

namespace torvane {

std::string SentenceText(const NoticeSentence& sentence) {
    std::string text;
    for (const NoticePiece& piece : sentence)
        text += piece.text;
    return text;
}

std::string Notice::Text(std::string_view separator) const {
    std::string text;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (i > 0) text += separator;
        text += SentenceText(sentences[i]);
    }
    return text;
}

int TrayIconOf(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::Alert:
            return kIconAlert;
        case NoticeKind::Block:
            return kIconBlock;
        case NoticeKind::Plain:
            break;
    }
    return kIconMain;
}

int StayMsOf(NoticeKind kind) {
    // A message (and a recalled alert) is read at leisure; an alert comes back with the next.
    return kind == NoticeKind::Plain ? 10000 : 5000;
}

const char* NoticeKindName(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::Alert:
            return "alert";
        case NoticeKind::Block:
            return "block";
        case NoticeKind::Plain:
            break;
    }
    return "message";
}

}  // namespace torvane
