// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "notify/Notice.h"

namespace torvane {

// A run of words of a notice sentence; emphasis where the pop-up draws it heavier.
struct BodyPiece {
    std::string text;  // UTF-8
    bool emphasis = false;
    bool operator==(const BodyPiece&) const = default;
};
using BodyLine = std::vector<BodyPiece>;

// The sentences the pop-up shows for a notice, line by line, for a desktop notification:
// the sender's name starts the sentence it belongs to, as the pop-up draws it above that
// sentence; no layout blanks, no brackets or marks. The title is not part of it.
std::vector<BodyLine> NoticeBodyLines(const Notice& notice);

// The same sentences as plain text, one per line, separated by '\n': what a headless line
// and a log collector read.
std::string NoticeBodyText(const Notice& notice);

}  // namespace torvane
