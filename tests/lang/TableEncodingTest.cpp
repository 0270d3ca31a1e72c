// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "lang/LanguageTable.h"
#include "lang/TableEncoding.h"

using namespace torvane;

namespace {

// Converts GBK bytes to UTF-8 and checks that broken input leaves a U+FFFD mark instead of ending
// the conversion: a lead byte without its trail becomes one mark, and the letter after an invalid
// byte survives. An English table hands its bytes out unconverted.
TEST(TableEncoding, ConvertsGbkAndMarksBrokenInput) {
    struct Case {
        const char* name;
        std::string gbk, utf8;
    } cases[] = {
        {"menu command", "\xB2\xCB\xB5\xA5\xC3\xFC\xC1\xEE", "菜单命令"},
        {"ASCII stays", "Port 514", "Port 514"},
        {"cut-off double byte", "\xB2\xCB\xB5", "菜\xEF\xBF\xBD"},
        {"invalid lead byte",
         "\xFF"
         "A",
         "\xEF\xBF\xBD"
         "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    }
    EXPECT_EQ(LanguageTable(Language::English, "KA [\xB2\xCB]\r\n").GetText("KA"), "\xB2\xCB")
        << "the English table's bytes pass";
}

}  // namespace
