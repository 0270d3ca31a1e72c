// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "router/AlertKind.h"
#include "router/TimeCheckSettings.h"
#include "settings/SettingsFile.h"
#include "text/DailySpan.h"

// The one home of the stored settings: their typed value with its defaults (Settings), and
// how each is stored and checked (kSettingRules). A new setting is a member and a row here.
namespace torvane {

// How notices reach the user: the skinned pop-up, or the desktop's notification service.
enum class NoticeStyle { Popup, Desktop };

// Every setting of settings.ini but the router values (see kRouterValueRules), typed; the
// member initialisers are the defaults, and a stored text that fails its check reads as them.
struct Settings {
    int port = 514;
    int interval = 10;  // seconds of the repeat filter, 0 = none
    bool launchOnStartup = true;
    std::string routerAddresses;  // empty: signed lines from any sender
    NoticeStyle noticeStyle = NoticeStyle::Popup;
    bool alertNotices = true;  // "ATK" lines
    bool blockNotices = true;  // "BLK" lines
    // How long the alert archive keeps alerts and how large it may grow; 0 switches a limit off.
    int archiveDays = 365;
    int archiveMaxMB = 1024;
    // TimeCheck and TimeCheckMinutes, as the intake's clock check takes them.
    TimeCheckSettings timeCheck;
    // The command run for each alert: a program and its fixed arguments as a desktop entry's
    // Exec line (empty: none), the kinds that run it, the seconds it may run, and whether a
    // group of alike alerts runs it once.
    std::string alertCommand;
    std::string alertCommandKinds = "attack,virus,block,message";
    int alertCommandSeconds = 10;
    bool alertCommandPerIncident = false;
    // Alike alerts this many seconds apart are one incident on the desktop; 0: each alone.
    int groupSeconds = 60;
    // Local hours during which desktop notices are quiet ("22:00-07:00"); empty: none.
    std::string quietHours;

    bool operator==(const Settings&) const = default;
};

// The one rule for which ports a socket can bind.
inline constexpr int kPortMin = 1;
inline constexpr int kPortMax = 65535;
constexpr bool IsValidPort(long port) {
    return port >= kPortMin && port <= kPortMax;
}

// A stored interval above this (or below 0) was not written by the program.
inline constexpr long kIntervalMax = 86400;
inline constexpr long kArchiveDaysMax = 36500;
inline constexpr long kArchiveMaxMBMax = 1048576;
inline constexpr long kAlertCommandSecondsMax = 3600;

// Whether a list of kind names apart by commas holds one that the kind table knows.
inline bool NamesAKind(std::string_view list) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        if (FindKind(name) != nullptr) return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}
inline constexpr long kGroupSecondsMax = 86400;

// value when it lies in 0..max, else fallback.
constexpr int CheckedLimit(long value, long max, int fallback) {
    return value >= 0 && value <= max ? static_cast<int>(value) : fallback;
}

// A threshold that is not one of the panel's choices reads as the default.
constexpr int CheckedTimeCheckMinutes(long minutes) {
    for (const int choice : kTimeCheckMinuteChoices)
        if (choice == minutes) return choice;
    return TimeCheckSettings{}.m_minutes;
}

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
         const long port = SettingNumberOr(t, -1);
         s.port = IsValidPort(port) ? static_cast<int>(port) : Settings{}.port;
     },
     [](const Settings& s) { return std::to_string(s.port); }},
    // A file without the key was written before the filter could be set: no filter.
    {"Interval",
     [](Settings& s, std::string_view t) {
         s.interval = CheckedLimit(SettingNumberOr(t, -1), kIntervalMax, Settings{}.interval);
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
         s.archiveDays = CheckedLimit(SettingNumberOr(t, -1), kArchiveDaysMax, Settings{}.archiveDays);
     },
     [](const Settings& s) { return std::to_string(s.archiveDays); }},
    {"ArchiveMaxMB",
     [](Settings& s, std::string_view t) {
         s.archiveMaxMB = CheckedLimit(SettingNumberOr(t, -1), kArchiveMaxMBMax, Settings{}.archiveMaxMB);
     },
     [](const Settings& s) { return std::to_string(s.archiveMaxMB); }},
    // Only "1" turns the clock check on: it refuses lines, so a damaged value leaves it off.
    {"TimeCheck", [](Settings& s, std::string_view t) { s.timeCheck.m_enabled = t == "1"; },
     [](const Settings& s) { return SettingFlag(s.timeCheck.m_enabled); }},
    {"TimeCheckMinutes",
     [](Settings& s, std::string_view t) { s.timeCheck.m_minutes = CheckedTimeCheckMinutes(SettingNumberOr(t, -1)); },
     [](const Settings& s) { return std::to_string(CheckedTimeCheckMinutes(s.timeCheck.m_minutes)); }},
    {"AlertCommand", [](Settings& s, std::string_view t) { s.alertCommand = std::string(t); },
     [](const Settings& s) { return s.alertCommand; }},
    // A list that names no kind would run nothing by mistake: it reads as the default.
    {"AlertCommandKinds",
     [](Settings& s, std::string_view t) {
         s.alertCommandKinds = NamesAKind(t) ? std::string(t) : Settings{}.alertCommandKinds;
     },
     [](const Settings& s) { return s.alertCommandKinds; }},
    // 0 would end every command at once: it reads as the default, as other values out of range do.
    {"AlertCommandSeconds",
     [](Settings& s, std::string_view t) {
         const long seconds = SettingNumberOr(t, -1);
         s.alertCommandSeconds = seconds >= 1 && seconds <= kAlertCommandSecondsMax ? static_cast<int>(seconds)
                                                                                    : Settings{}.alertCommandSeconds;
     },
     [](const Settings& s) { return std::to_string(s.alertCommandSeconds); }},
    {"AlertCommandPer", [](Settings& s, std::string_view t) { s.alertCommandPerIncident = t == "incident"; },
     [](const Settings& s) { return std::string(s.alertCommandPerIncident ? "incident" : "alert"); }},
    {"GroupSeconds",
     [](Settings& s, std::string_view t) {
         s.groupSeconds = CheckedLimit(SettingNumberOr(t, -1), kGroupSecondsMax, Settings{}.groupSeconds);
     },
     [](const Settings& s) { return std::to_string(s.groupSeconds); }},
    // Kept in its own form; a span that does not read is no quiet hours.
    {"QuietHours",
     [](Settings& s, std::string_view t) {
         const std::optional<DailySpan> span = ReadDailySpan(t);
         s.quietHours = span ? DailySpanText(*span) : std::string();
     },
     [](const Settings& s) { return s.quietHours; }},
};

// The settings that values hold, the defaults for the rest.
Settings ReadSettings(const SettingValues& values);
// The stored form of the named keys of settings; an unknown key is left out.
SettingValues WriteSettings(const Settings& settings, std::initializer_list<std::string_view> keys);

}  // namespace torvane
