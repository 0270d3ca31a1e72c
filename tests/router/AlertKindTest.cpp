// SPDX-License-Identifier: GPL-3.0-or-later
#include "router/AlertKind.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(AlertKindTest, NamesAlertLinesByCategoryAndDirection) {
    struct Case {
        const char* category;
        const char* direction;
        const char* kind;
    } cases[] = {
        {"ATK", "W2L", "attack"}, {"ATK", "L2W", "virus"},
        {"ATK", "", "attack"},  // no direction is no proof of an infected host
        {"BLK", "L2W", "block"},  {"BLK", "W2L", "block"},
        {"XyZ", "W2L", "xyz"},  // kept, readable, never mistaken for a known kind
        {"atk", "L2W", "atk"},  // the router's categories are upper case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.direction);
        EXPECT_EQ(KindOfAlert(c.category, c.direction), c.kind);
    }
}

TEST(AlertKindTest, FindsEveryKindByItsOwnNameOnly) {
    for (const AlertKindInfo& k : kAlertKindTable) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(FindKind(k.name), nullptr);
        EXPECT_EQ(FindKind(k.name)->kind, k.kind);
        EXPECT_EQ(&KindInfo(k.kind), &k);
    }
    for (const char* unknown : {"", "Attack", "attack ", "alert"})
        EXPECT_EQ(FindKind(unknown), nullptr) << unknown;
    EXPECT_EQ(KindNameList(), "attack, virus, block, unblock, message");
}

}  // namespace
}  // namespace torvane
