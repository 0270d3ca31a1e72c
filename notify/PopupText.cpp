// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/PopupText.h"

#include "decoding/TextCut.h"

namespace torvane {

namespace {

const PopupRect kTitleBox{25, 7, 200, 25};
const PopupRect R30{7, 30, 230, 155};
const PopupRect R45{7, 45, 230, 155};
const PopupRect R60{7, 60, 230, 155};
const PopupRect R75{7, 75, 230, 155};
const PopupRect R95{7, 95, 230, 155};
const PopupRect R130{7, 130, 230, 155};

std::string Blanks(int k) {
    return k > 0 ? std::string(static_cast<std::size_t>(k), ' ') : std::string();
}

int Length(const std::string& s) {
    return static_cast<int>(s.size());
}

std::vector<std::string> Lines(const std::string& text, std::size_t wanted) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    lines.resize(std::max(lines.size(), wanted));
    return lines;
}

std::string WithoutBrackets(std::string s) {
    std::erase_if(s, [](char c) { return c == '[' || c == ']'; });
    return s;
}

}  // namespace

std::vector<TextPiece> BuildPopupPieces(const std::string& title, const std::string& text) {
    std::vector<TextPiece> pieces;
    auto add = [&](std::string piece, PopupFont font, PopupRect rect) {
        pieces.push_back({std::move(piece), font, rect});
    };

    if (Contains(text, "[MORVESTAL]")) {
        add(Mid(text, 11), PopupFont::F16, R30);
        return pieces;
    }

    if (text.find('"') != std::string::npos) {
        const auto L = Lines(text, 4);
        const int p0 = Find(L[0], "[");
        add(Left(L[0], p0), PopupFont::F16, R30);
        add(Blanks(p0 + kNameIndentBlanks) + WithoutBrackets(Mid(L[0], p0)), PopupFont::F14, R30);
        add(kSenderText, PopupFont::F14, R60);

        const int p = Find(L[1], "[");
        const int q = Find(L[1], "]");
        add(Left(L[1], p), PopupFont::F16, R75);
        add(Blanks(p + 2) + Mid(L[1], p + 1, q - p - 1), PopupFont::F14, R75);
        add(Blanks(p + 2) + Blanks(q + 8) + Mid(L[1], q + 1), PopupFont::F16, R75);

        const int c = Find(L[2], ":");
        const std::string label = Left(L[2], c + 1);
        add(label, PopupFont::F16, R95);
        add(Blanks(Length(label) + 8) + Mid(L[2], c + 1), PopupFont::F14, R95);

        const int c3 = Find(L[3], ":");
        if (c3 > 0) {
            const std::string label3 = Left(L[3], c3 + 1);
            add(label3, PopupFont::F12, R130);
            add(Blanks(Length(label3) + 4) + Mid(L[3], c3 + 1), PopupFont::F14, R130);
        } else {
            add(L[3], PopupFont::F12, R130);
        }
    } else {
        const auto L = Lines(text, 3);
        add(kSenderText, PopupFont::F14, R30);
        add(L[0], PopupFont::F16, R45);
        add(L[1], PopupFont::F16, R95);
        const int c = Find(L[2], ":");
        const int s = Find(L[2], "/");
        const std::string label = Left(L[2], c + 1);
        add(label, PopupFont::F16, R130);
        const std::string t = Blanks(2 * (Length(label) - 1)) + Mid(L[2], c + 2, s - c - 2);
        add(t, PopupFont::F14, R130);
        add(Blanks(2 * (Length(t) - 5)) + Mid(L[2], s), PopupFont::F16, R130);
    }
    add(title, PopupFont::F15, kTitleBox);
    return pieces;
}

}  // namespace torvane
