// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "lang/LanguageTable.h"
#include "notify/Notice.h"
#include "notify/NoticeWords.h"

namespace torvane {

// A run of words of a notice sentence; emphasis where the pop-up draws it heavier.
struct BodyPiece {
    std::string text;  // UTF-8
    bool emphasis = false;
    bool operator==(const BodyPiece&) const = default;
};
using BodyLine = std::vector<BodyPiece>;

// A notice as sentences, line by line, from its topic's layout: what a desktop notification,
// a headless line and its JSON read. The subject starts each sentence (the sender's name
// starts the sentence of what it did); no layout blanks, no brackets or marks. The title is
// not part of it.
std::vector<BodyLine> NoticeBodyLines(const Notice& notice, const LanguageTable& language);
// The same from the notice's words, looked up once by whoever renders it more than one way.
std::vector<BodyLine> NoticeBodyLines(const Notice& notice, const NoticeWords& words);

// The same sentences as plain text, one per line, separated by '\n'.
std::string NoticeBodyText(const Notice& notice, const LanguageTable& language);
std::string NoticeBodyText(const Notice& notice, const NoticeWords& words);

// A desktop notification's lines and summary: the summary names what happened and the
// first lines hold what changes, for a daemon that shows only a few lines.
std::vector<BodyLine> NoticeBubbleLines(const Notice& notice, const LanguageTable& language);
std::string NoticeBubbleSummary(const Notice& notice, const LanguageTable& language);

// The notice's title; empty for a message.
std::string NoticeTitle(const Notice& notice, const LanguageTable& language);

}  // namespace torvane
