// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "decoding/TimeCheckSettings.h"
#include "settings/SettingValues.h"
#include "settings/SettingsFile.h"

namespace torvane {

// How notices reach the user: the skinned pop-up, or the desktop's notification service.
enum class NoticeStyle { Popup, Desktop };

// Every setting of settings.ini but the router values (see kRouterValueRules), typed; the
// member initialisers are the defaults. kSettingRules says how each is stored and checked.
struct Settings {
    int port = kDefaultPort;
    int interval = kDefaultInterval;  // seconds of the repeat filter, 0 = none
    bool launchOnStartup = true;
    std::string routerAddresses;  // empty: signed lines from any sender
    NoticeStyle noticeStyle = NoticeStyle::Popup;
    bool alertNotices = true;  // "ATK" lines
    bool blockNotices = true;  // "BLK" lines
    int archiveDays = kDefaultArchiveDays;
    int archiveMaxMB = kDefaultArchiveMaxMB;
    bool timeCheck = false;
    int timeCheckMinutes = kDefaultTimeCheckMinutes;

    bool operator==(const Settings&) const = default;
};

// One setting: its key, how its stored text is checked into Settings (a text that fails the
// check gives the default, never an error), and how its value is written.
struct SettingRule {
    const char* key;
    void (*read)(Settings& settings, std::string_view stored);
    std::string (*write)(const Settings& settings);
    // Read in place of the text when a file that exists lacks the key; nullptr keeps the default.
    const char* whenMissing = nullptr;
};

inline std::string SettingFlag(bool on) {
    return on ? "1" : "0";
}

inline long SettingNumberOr(std::string_view text, long fallback) {
    return SettingsFile::Number(text).value_or(fallback);
}

// A value edited by hand out of its range reads as the default, as a malformed one does.
inline constexpr SettingRule kSettingRules[] = {
    {"Port",
     [](Settings& s, std::string_view t) {
         const long port = SettingNumberOr(t, kDefaultPort);
         s.port = IsValidPort(port) ? static_cast<int>(port) : kDefaultPort;
     },
     [](const Settings& s) { return std::to_string(s.port); }},
    // A file without the key was written before the filter could be set: no filter.
    {"Interval",
     [](Settings& s, std::string_view t) {
         const long interval = SettingNumberOr(t, -1);
         s.interval = interval >= 0 && interval <= kIntervalMax ? static_cast<int>(interval) : kDefaultInterval;
     },
     [](const Settings& s) { return std::to_string(s.interval); }, "0"},
    // A value that is no number counts as on, as a new key does.
    {"Launch on Startup", [](Settings& s, std::string_view t) { s.launchOnStartup = SettingNumberOr(t, 1) != 0; },
     [](const Settings& s) { return SettingFlag(s.launchOnStartup); }},
    {"RouterAddresses", [](Settings& s, std::string_view t) { s.routerAddresses = std::string(t); },
     [](const Settings& s) { return s.routerAddresses; }},
    {"NoticeStyle",
     [](Settings& s, std::string_view t) {
         s.noticeStyle = t == "desktop" ? NoticeStyle::Desktop : NoticeStyle::Popup;
     },
     [](const Settings& s) { return std::string(s.noticeStyle == NoticeStyle::Desktop ? "desktop" : "popup"); }},
    // Only "0" turns a kind of notice off.
    {"AlertNotices", [](Settings& s, std::string_view t) { s.alertNotices = t != "0"; },
     [](const Settings& s) { return SettingFlag(s.alertNotices); }},
    {"BlockNotices", [](Settings& s, std::string_view t) { s.blockNotices = t != "0"; },
     [](const Settings& s) { return SettingFlag(s.blockNotices); }},
    {"ArchiveDays",
     [](Settings& s, std::string_view t) {
         s.archiveDays = CheckedArchiveLimit(SettingNumberOr(t, -1), kArchiveDaysMax, kDefaultArchiveDays);
     },
     [](const Settings& s) { return std::to_string(s.archiveDays); }},
    {"ArchiveMaxMB",
     [](Settings& s, std::string_view t) {
         s.archiveMaxMB = CheckedArchiveLimit(SettingNumberOr(t, -1), kArchiveMaxMBMax, kDefaultArchiveMaxMB);
     },
     [](const Settings& s) { return std::to_string(s.archiveMaxMB); }},
    // Only "1" turns the clock check on: it refuses lines, so a damaged value leaves it off.
    {"TimeCheck", [](Settings& s, std::string_view t) { s.timeCheck = t == "1"; },
     [](const Settings& s) { return SettingFlag(s.timeCheck); }},
    {"TimeCheckMinutes",
     [](Settings& s, std::string_view t) {
         s.timeCheckMinutes = CheckedTimeCheckMinutes(SettingNumberOr(t, kDefaultTimeCheckMinutes));
     },
     [](const Settings& s) { return std::to_string(CheckedTimeCheckMinutes(s.timeCheckMinutes)); }},
};

// The settings that values hold, the defaults for the rest.
Settings ReadSettings(const SettingValues& values);
// The stored form of the named keys of settings; an unknown key is left out.
SettingValues WriteSettings(const Settings& settings, std::initializer_list<std::string_view> keys);

}  // namespace torvane
