// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "notify/NoticeBody.h"

using namespace torvane;

namespace {

// Lines joined with "\n", emphasis between asterisks.
std::string Rendered(const std::vector<BodyLine>& lines) {
    std::string out;
    for (const BodyLine& line : lines) {
        if (!out.empty()) out += '\n';
        for (const BodyPiece& piece : line)
            out += piece.emphasis ? "*" + piece.text + "*" : piece.text;
    }
    return out;
}

}  // namespace

TEST(NoticeBody, SaysWhatThePopupShowsAsSentences) {
    struct Case {
        const char* name;
        std::string text;
        std::string body;
    } cases[] = {
        {"attack from outside",
         "The host has been attacked by [\"Nimda.A\".]\r\nhas [blocked] the attack.\r\n"
         "AI Attack Severity: High\r\nTotal number of threats detected: 3\r\n",
         "The host has been attacked by *\"Nimda.A\".*\n*Torvane ZeravPro Router* has *blocked* the attack.\n"
         "AI Attack Severity: *High*\nTotal number of threats detected: *3*"},
        {"block count-down", " detects your host may be under attack.\r\nPlease wait.\r\nLocked Time: 7/300 (Sec)\r\n",
         "*Torvane ZeravPro Router* detects your host may be under attack.\nPlease wait.\n"
         "Locked Time: *7*/300 (Sec)"},
        {"administrator's message", "[MORVESTAL]Call the help desk", "Call the help desk"},
        // GBK bytes pass through untouched: the blank and mark bytes never occur inside them.
        {"Chinese attack", "\xd6\xf7\xbb\xfa [\"Nimda.A\".]\r\n[\xd7\xe8\xb6\xcf]\r\nX: Y\r\nZ\r\n",
         "\xd6\xf7\xbb\xfa *\"Nimda.A\".*\n*Torvane ZeravPro Router* *\xd7\xe8\xb6\xcf*\nX: *Y*\nZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rendered(NoticeBodyLines(c.text)), c.body);
    }
}
