// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "router/RouterText.h"

namespace torvane {
namespace {

// UTF-8 stays; a Chinese router's GBK becomes UTF-8; what is neither loses its bad bytes.
TEST(RouterText, Utf8StaysGbkIsConvertedTheRestLosesItsBadBytes) {
    // Some literals are split in two because a hex escape in C++ takes in each hex digit that
    // follows it: "\x9F" and "e" written together would be read as one escape.
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"ASCII", "Slammer.Worm", "Slammer.Worm"},
        {"empty", "", ""},
        {"UTF-8",
         "Wurm.Gr\xC3\xB6\xC3\x9F"
         "e",
         "Wurm.Größe"},
        {"UTF-8 Chinese", "请致电帮助台", "请致电帮助台"},
        {"GBK message", "\xC7\xEB\xD6\xC2\xB5\xE7\xB0\xEF\xD6\xFA\xCC\xA8", "请致电帮助台"},
        {"GBK name with ASCII", "\xC4\xBE\xC2\xED.Agent", "木马.Agent"},
        {"GBK starting with a byte UTF-8 continues with", "\xB5\xE7", "电"},
        {"UTF-8 cut inside its first character", "\xB3pe=W\xC3\xBCrm", "pe=W\xC3\xBCrm"},
        {"UTF-8 cut inside its last character", "W\xC3\xBCrm\xE4\xB8", "W\xC3\xBCrm"},
        {"Latin-1, not GBK either", "Caf\xE9", "Caf"},
        {"a byte no text holds",
         "a\xFF"
         "b",
         "ab"},
        {"GBK cut in half: what is left reads as cut UTF-8", "\xC4\xBE\xC2", "ľ"},
        {"GBK cut in half, not UTF-8 either", "\xC7\xEB\xD6", ""},
    };
    // What separates the two halved GBK cases: C4 BE is a complete UTF-8 character (ľ) and only
    // the lone C2 after it is dropped, while in C7 EB D6 no byte is a UTF-8 continuation byte (80
    // to BF), so no character forms and nothing is left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RouterTextToUtf8(c.in), c.out);
    }
}

}  // namespace
}  // namespace torvane
