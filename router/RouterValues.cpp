// SPDX-License-Identifier: GPL-3.0-or-later
#include "router/RouterValues.h"

#include <algorithm>

namespace torvane {

// Checks a router value against its rule and tells whether the token key is still the default,
// taken from a freshly constructed RouterValues.
RouterValueFault CheckRouterValue(const RouterValueRule& rule, std::string_view text) {
    const auto allowed = [&rule](char c) { return rule.digits ? c >= '0' && c <= '9' : c >= 0x20 && c <= 0x7E; };
    if (!std::all_of(text.begin(), text.end(), allowed)) return RouterValueFault::Character;
    // front() and back() need a character; empty text goes on to the length test.
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return RouterValueFault::Character;
    return text.size() == rule.length ? RouterValueFault::None : RouterValueFault::Length;
}

bool UsesBuiltInKey(const RouterValues& values) {
    return values.tokenKey == RouterValues{}.tokenKey;
}

}  // namespace torvane
