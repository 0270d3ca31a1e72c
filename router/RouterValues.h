// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

// Values shared with the router. They are secrets of the installation: the settings
// store may replace the defaults, and nothing may log or display them.
struct RouterValues {
    std::string tokenKey = "K1vo.Alert-Token+Router@2009/AES";  // 32 bytes, AES-256 key
    std::string tokenIv = "Torvane-IV-0514!";                   // 16 bytes, CBC initial vector
    std::string tokenSuffix = "2715";                           // appended to a time code
    std::string portFiller = "0906";                            // behind the hex port of a port answer
    std::string cpuTail = "01";                                 // behind the CPU identity text

    bool operator==(const RouterValues&) const = default;
};

// The form of one router value and where it is kept: one row per value, read by the
// settings store, the Advanced box and the router simulator alike.
struct RouterValueRule {
    const char* name;  // its name in settings.ini
    std::string RouterValues::*member;
    std::size_t length;  // exactly this many characters
    bool digits;         // only 0-9; otherwise any printable ASCII
    // Language keys of its label and its rule in the Advanced box; nullptr: set by hand only.
    const char* labelKey;
    const char* ruleKey;
};

inline constexpr RouterValueRule kRouterValueRules[] = {
    {"TokenKey", &RouterValues::tokenKey, 32, false, "STR_TokenKey", "Key_Rule_Msg"},
    {"TokenIV", &RouterValues::tokenIv, 16, false, "STR_TokenIv", "Iv_Rule_Msg"},
    {"TokenSuffix", &RouterValues::tokenSuffix, 4, true, "STR_TokenSuffix", "Suffix_Rule_Msg"},
    {"PortFiller", &RouterValues::portFiller, 4, true, "STR_PortFiller", "Filler_Rule_Msg"},
    {"CpuTail", &RouterValues::cpuTail, 2, true, nullptr, nullptr},
};

enum class RouterValueFault { None, Character, Length };

// Whether text can be the value of rule. A character outside the rule (or a blank at
// either end, which the settings file would drop) is a Character fault, found before a
// wrong length.
RouterValueFault CheckRouterValue(const RouterValueRule& rule, std::string_view text);

// True while the token key is the one every installation starts with: any sender that
// knows it can sign lines.
bool UsesBuiltInKey(const RouterValues& values);

}  // namespace torvane
