// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeBody.h"

#include <string_view>

#include "notify/PopupText.h"

namespace torvane {

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// "1" and "/300" are one number on the pop-up: no blank before a closing mark.
bool JoinsWithoutBlank(const std::string& next) {
    return !next.empty() && std::string_view("/.,:;)").find(next.front()) != std::string_view::npos;
}

}  // namespace

std::vector<BodyLine> NoticeBodyLines(const std::string& text) {
    // Built from the pieces the pop-up draws, so both always say the same.
    const std::vector<TextPiece> pieces = BuildPopupPieces({}, text);
    std::vector<BodyLine> lines;
    int row = -1;
    bool senderPending = false;
    for (const TextPiece& piece : pieces) {
        if (piece.font == PopupFont::F15) continue;  // the title
        std::string words = Trimmed(piece.text);
        if (words.empty()) continue;
        const bool sender = piece.text == kSenderText;
        if (piece.rect.top != row && !(senderPending && !sender)) {
            lines.emplace_back();
        } else if (piece.rect.top != row) {
            senderPending = false;  // the sender's row goes on with the next one
        }
        row = piece.rect.top;
        if (sender) senderPending = true;
        BodyLine& line = lines.back();
        if (!line.empty() && !JoinsWithoutBlank(words)) line.push_back({" ", false});
        line.push_back({std::move(words), piece.font == PopupFont::F14});
    }
    return lines;
}

}  // namespace torvane
