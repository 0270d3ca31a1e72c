// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <deque>

#include "firewall/PortCheck.h"
#include "settings/PanelTextRules.h"
#include "fakes/FakeSystem.h"

using namespace torvane;

namespace {

TEST(SettingsPanelRules, PortTextReadsLikeAtoi) {
    struct Case {
        const char* text;
        long port;
        bool valid;
    } cases[] = {
        {"514", 514, true},     {"  8080", 8080, true},
        {"+99", 99, true},      {"12ab", 12, true},
        {"abc", 0, false},      {"", 0, false},
        {"65535", 65535, true}, {"65536", 65536, false},
        {"-5", -5, false},      {"99999999999999", 9999999999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsePortText(c.text), c.port);
        EXPECT_EQ(IsValidPort(ParsePortText(c.text)), c.valid);
    }
}

TEST(SettingsPanelRules, IntervalListSelectsByPrefixAfterTheFirstItem) {
    const auto items = IntervalItems("NONE");
    struct Case {
        int interval;
        int index;
    } cases[] = {{10, 1}, {30, 2}, {60, 3}, {150, 4}, {15, 4}, {0, 0}, {5, -1}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        EXPECT_EQ(FindStringPrefix(items, IntervalDisplayText(c.interval, "NONE"), 0), c.index);
    }
    EXPECT_EQ(FindStringPrefix(items, "none", 0), 0) << "case-insensitive";
    EXPECT_EQ(FindStringPrefix(TimeCheckItems(), "10", 0), 2);

    struct Parse {
        const char* text;
        int value;
    } parses[] = {{"150", 150}, {" 30", 30}, {"NONE", 0}, {"1 0", 10}, {"10s", 0}};
    for (const auto& p : parses)
        EXPECT_EQ(ParseIntervalItem(p.text), p.value) << p.text;
}

}  // namespace
