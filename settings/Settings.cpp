// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

namespace torvane {

namespace {

std::string Flag(bool on) {
    return on ? "1" : "0";
}

long NumberOr(std::string_view text, long fallback) {
    return SettingsFile::Number(text).value_or(fallback);
}

}  // namespace

// A value edited by hand out of its range reads as the default, as a malformed one does.
const SettingRule kSettingRules[] = {
    {"Port",
     [](Settings& s, std::string_view t) {
         const long port = NumberOr(t, kDefaultPort);
         s.port = IsValidPort(port) ? static_cast<int>(port) : kDefaultPort;
     },
     [](const Settings& s) { return std::to_string(s.port); }},
    // A file without the key was written before the filter could be set: no filter.
    {"Interval",
     [](Settings& s, std::string_view t) {
         const long interval = NumberOr(t, -1);
         s.interval = interval >= 0 && interval <= kIntervalMax ? static_cast<int>(interval) : kDefaultInterval;
     },
     [](const Settings& s) { return std::to_string(s.interval); }, "0"},
    // A value that is no number counts as on, as a new key does.
    {"Launch on Startup", [](Settings& s, std::string_view t) { s.launchOnStartup = NumberOr(t, 1) != 0; },
     [](const Settings& s) { return Flag(s.launchOnStartup); }},
    {"RouterAddresses", [](Settings& s, std::string_view t) { s.routerAddresses = std::string(t); },
     [](const Settings& s) { return s.routerAddresses; }},
    {"NoticeStyle",
     [](Settings& s, std::string_view t) {
         s.noticeStyle = t == "desktop" ? NoticeStyle::Desktop : NoticeStyle::Popup;
     },
     [](const Settings& s) { return std::string(s.noticeStyle == NoticeStyle::Desktop ? "desktop" : "popup"); }},
    // Only "0" turns a kind of notice off.
    {"AlertNotices", [](Settings& s, std::string_view t) { s.alertNotices = t != "0"; },
     [](const Settings& s) { return Flag(s.alertNotices); }},
    {"BlockNotices", [](Settings& s, std::string_view t) { s.blockNotices = t != "0"; },
     [](const Settings& s) { return Flag(s.blockNotices); }},
    {"ArchiveDays",
     [](Settings& s, std::string_view t) {
         s.archiveDays = CheckedArchiveLimit(NumberOr(t, -1), kArchiveDaysMax, kDefaultArchiveDays);
     },
     [](const Settings& s) { return std::to_string(s.archiveDays); }},
    {"ArchiveMaxMB",
     [](Settings& s, std::string_view t) {
         s.archiveMaxMB = CheckedArchiveLimit(NumberOr(t, -1), kArchiveMaxMBMax, kDefaultArchiveMaxMB);
     },
     [](const Settings& s) { return std::to_string(s.archiveMaxMB); }},
    // Only "1" turns the clock check on: it refuses lines, so a damaged value leaves it off.
    {"TimeCheck", [](Settings& s, std::string_view t) { s.timeCheck = t == "1"; },
     [](const Settings& s) { return Flag(s.timeCheck); }},
    {"TimeCheckMinutes",
     [](Settings& s, std::string_view t) {
         s.timeCheckMinutes = CheckedTimeCheckMinutes(NumberOr(t, kDefaultTimeCheckMinutes));
     },
     [](const Settings& s) { return std::to_string(CheckedTimeCheckMinutes(s.timeCheckMinutes)); }},
};
const std::size_t kSettingRuleCount = std::size(kSettingRules);

Settings ReadSettings(const SettingValues& values) {
    Settings settings;
    for (std::size_t i = 0; i < kSettingRuleCount; ++i) {
        const SettingRule& rule = kSettingRules[i];
        if (const auto text = SettingsFile::Find(values, rule.key))
            rule.read(settings, *text);
        else if (rule.whenMissing != nullptr)
            rule.read(settings, rule.whenMissing);
    }
    return settings;
}

SettingValues WriteSettings(const Settings& settings, std::initializer_list<std::string_view> keys) {
    SettingValues values;
    for (const std::string_view key : keys)
        for (std::size_t i = 0; i < kSettingRuleCount; ++i)
            if (key == kSettingRules[i].key)
                values.emplace_back(kSettingRules[i].key, kSettingRules[i].write(settings));
    return values;
}

}  // namespace torvane
