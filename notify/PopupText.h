// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "lang/LanguageTable.h"
#include "notify/Notice.h"
#include "notify/NoticeWords.h"
#include "notify/PopupRect.h"

namespace torvane {

enum class PopupFont {
    F14,  // cell height 14, weight 600
    F15,  // 15, weight 600, underlined: the title
    F16,  // 16, weight 500
    F12,  // 12, weight 500
};

struct TextPiece {
    std::string text;  // UTF-8
    PopupFont font;
    PopupRect rect;
    bool operator==(const TextPiece&) const = default;
};

// Blanks beyond the lead sentence's length that push an attack's name right of the lead.
inline constexpr int kNameIndentBlanks = 14;

// The pieces the pop-up draws for a notice, in drawing order, from its topic's layout.
// Pieces after the first of a line are pushed right by blanks counted in columns of the
// words before them (one for an ASCII character, two for any other). A name is drawn
// without square brackets.
std::vector<TextPiece> BuildPopupPieces(const Notice& notice, const LanguageTable& language);

}  // namespace torvane
