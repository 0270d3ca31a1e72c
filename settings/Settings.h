// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <initializer_list>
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

extern const SettingRule kSettingRules[];
extern const std::size_t kSettingRuleCount;

// The settings that values hold, the defaults for the rest.
Settings ReadSettings(const SettingValues& values);
// The stored form of the named keys of settings; an unknown key is left out.
SettingValues WriteSettings(const Settings& settings, std::initializer_list<std::string_view> keys);

}  // namespace torvane
