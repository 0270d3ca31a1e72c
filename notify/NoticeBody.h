// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

namespace torvane {

// A run of words of a notice sentence; emphasis where the pop-up draws it heavier.
struct BodyPiece {
    std::string text;  // bytes in the table's encoding
    bool emphasis = false;
    bool operator==(const BodyPiece&) const = default;
};
using BodyLine = std::vector<BodyPiece>;

// The sentences the pop-up shows for a notice text, line by line, for a desktop
// notification: the sender's name starts the sentence it belongs to, and the pop-up's
// layout blanks, brackets and internal marks are gone. The title is not part of it.
std::vector<BodyLine> NoticeBodyLines(const std::string& text);

}  // namespace torvane
