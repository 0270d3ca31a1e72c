// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "lang/LanguageTable.h"
#include "lang/TableEncoding.h"

using namespace torvane;

namespace {

TEST(TableEncoding, ConvertsGbkBothWaysAndMarksBrokenInput) {
    struct Case {
        const char* name;
        std::string gbk, utf8;
        // False where broken bytes became U+FFFD (EF BF BD in UTF-8): the original bytes are lost,
        // so converting back cannot restore them.
        bool roundTrip;
    } cases[] = {
        {"menu command", "\xB2\xCB\xB5\xA5\xC3\xFC\xC1\xEE", "菜单命令", true},
        {"ASCII stays", "Port 514", "Port 514", true},
        {"cut-off double byte", "\xB2\xCB\xB5", "菜\xEF\xBF\xBD", false},
        {"invalid lead byte",
         "\xFF"
         "A",
         "\xEF\xBF\xBD"
         "A",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableTextToUtf8(c.gbk, kChineseResource), c.utf8);
        if (c.roundTrip) {
            EXPECT_EQ(Utf8ToTableText(c.utf8, kChineseResource), c.gbk);
        }
    }
    // The emoji takes four UTF-8 bytes but yields a single '?', so marks count characters, not
    // bytes, and the '!' behind it survives.
    EXPECT_EQ(Utf8ToTableText("\xF0\x9F\x98\x80!", kChineseResource), "?!") << "no GBK form: one mark";
    EXPECT_EQ(TableTextToUtf8("\xB2\xCB", kEnglishResource), "\xB2\xCB") << "the English table's bytes pass";
}

}  // namespace
