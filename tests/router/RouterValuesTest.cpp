// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "router/RouterValues.h"

using namespace torvane;

namespace {

// Checks texts for router values against their entries in kRouterValueRules, and holds the
// built-in values to the same entries. Rule turns a name into its table entry, so a case can be
// written as name, text and expected fault, and CheckRouterValue then judges the text by that
// entry. The entry's member pointer leads to the matching field of a default RouterValues. The
// last test changes fields of such a default and watches when UsesBuiltInKey changes its answer.
const RouterValueRule& Rule(const char* name) {
    for (const RouterValueRule& rule : kRouterValueRules)
        if (std::strcmp(rule.name, name) == 0) return rule;
    // A name missing from the table throws, which fails the test, so a misspelt case cannot pass
    // unnoticed. The comparison is case-sensitive.
    throw std::invalid_argument(name);
}

TEST(RouterValueRules, EachValueIsCheckedForItsLengthAndCharacters) {
    // Exactly 32 characters, the length the TokenKey rule asks for: substr(1) leaves 31 and adding
    // "x" makes 33. Most Character cases cut the key and refill it to 32 bytes, for example 30
    // plus the two bytes C3 A9, so that the length cannot be the cause.
    const std::string key32 = "0123456789abcdef0123456789ABCDEF";
    struct Case {
        const char* name;
        std::string text;
        RouterValueFault fault;
    } cases[] = {
        {"TokenKey", key32, RouterValueFault::None},
        {"TokenKey", "~!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}", RouterValueFault::None},
        {"TokenKey", "inner spaces are part of the key", RouterValueFault::None},
        {"TokenKey", key32.substr(1), RouterValueFault::Length},
        {"TokenKey", key32 + "x", RouterValueFault::Length},
        {"TokenKey", "", RouterValueFault::Length},
        // The settings file drops blanks around a value: it would come back one short.
        {"TokenKey", " " + key32.substr(1), RouterValueFault::Character},
        {"TokenKey", key32.substr(1) + " ", RouterValueFault::Character},
        {"TokenKey", key32.substr(1) + "\t", RouterValueFault::Character},
        {"TokenKey", key32.substr(2) + "\xC3\xA9", RouterValueFault::Character},
        {"TokenKey", key32.substr(1) + '\x7F', RouterValueFault::Character},
        {"TokenKey", key32.substr(1) + std::string(1, '\0'), RouterValueFault::Character},
        // A wrong character is said before a wrong length: the user sees what to mend first.
        {"TokenKey", "short\n", RouterValueFault::Character},
        {"TokenIV", "Torvane-IV-0514!", RouterValueFault::None},
        {"TokenIV", "Torvane-IV-0514", RouterValueFault::Length},
        {"TokenSuffix", "0000", RouterValueFault::None},
        {"TokenSuffix", "12a4", RouterValueFault::Character},
        {"TokenSuffix", "-123", RouterValueFault::Character},
        {"TokenSuffix", "12345", RouterValueFault::Length},
        {"PortFiller", "0906", RouterValueFault::None},
        {"PortFiller", "090", RouterValueFault::Length},
        {"PortFiller", "09 6", RouterValueFault::Character},
        {"CpuTail", "01", RouterValueFault::None},
        {"CpuTail", "1", RouterValueFault::Length},
    };
    for (const Case& c : cases) {
        // The quotes make a leading or trailing blank visible in a failure message.
        SCOPED_TRACE(std::string(c.name) + " '" + c.text + "'");
        EXPECT_EQ(CheckRouterValue(Rule(c.name), c.text), c.fault);
    }
}

TEST(RouterValueRules, TheBuiltInValuesPassTheirOwnRules) {
    const RouterValues builtIn;
    for (const RouterValueRule& rule : kRouterValueRules) {
        SCOPED_TRACE(rule.name);
        EXPECT_EQ(CheckRouterValue(rule, builtIn.*rule.member), RouterValueFault::None);
        // A label without its rule text (or the reverse) would show an entry that cannot say why it refuses.
        EXPECT_EQ(rule.labelKey == nullptr, rule.ruleKey == nullptr);
    }
}

TEST(RouterValueRules, OnlyTheKeyDecidesWhetherTheBuiltInOneIsInUse) {
    RouterValues values;
    EXPECT_TRUE(UsesBuiltInKey(values));
    // The new vector has 16 characters and the new suffix four digits, so both would pass their
    // rules and are real replacements.
    values.tokenIv = "another vector!!";
    values.tokenSuffix = "1111";
    EXPECT_TRUE(UsesBuiltInKey(values)) << "the other values are no secret of their own";
    // One changed character is enough, and the length stays as it was. back() needs a key that is
    // not empty, which the built-in one is, as it passes its length rule.
    values.tokenKey.back() = '?';
    EXPECT_FALSE(UsesBuiltInKey(values));
}

}  // namespace
