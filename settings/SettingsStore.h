// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "settings/AutostartEntry.h"
#include "decoding/RouterValues.h"
#include "decoding/TimeCheckSettings.h"
#include "settings/SettingValues.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

namespace torvane {

// Which kinds of signed lines are acted on.
struct NoticeSwitches {
    bool alert = true;  // "ATK" lines
    bool block = true;  // "BLK" lines
};

// The stored settings: port, interval and autostart, plus the router values and the
// Advanced box's. Write failures are silent; the program then runs on its built-in
// values. A file that exists but cannot be read is never written over: warn runs with
// "Settings_Read_Msg" once per run when it is met at start, and with "Settings_Keep_Msg"
// at each save it refuses.
// The port that values choose: Port when a socket can bind it, else 514.
int StoredPort(const SettingValues& values);

class SettingsStore {
public:
    using Warn = std::function<void(const char* key)>;
    SettingsStore(const SettingsFile& file, const AutostartEntry& autostart, std::string executablePath,
                  Warn warn = nullptr);

    // The stored port; sets interval from the file when the key exists (a missing value gives
    // 0, a negative, absurd or malformed one 10). A missing key is created with the port 514
    // and the interval 10; an unreadable one leaves port and interval at their built-in values.
    // Removes the temporary files an interrupted save left behind.
    int LoadPortAndInterval(int& interval) const;
    // Whether autostart is on (a key without the value counts as on, like a new key).
    int LoadLaunchOnStartup() const;
    // False when the values were not stored (the file cannot be read, or written).
    bool SavePortAndInterval(int port, int interval) const;
    void SetAutostart(bool on) const;
    // Fills the router values from the file; a missing or malformed value keeps what values
    // holds, and the names of the malformed ones go to malformed (never their text).
    void LoadRouterValues(RouterValues& values, std::vector<std::string>* malformed = nullptr) const;
    // Stores the router values the Advanced box sets; like SavePortAndInterval it warns and
    // writes nothing over a file that cannot be read. False when nothing was stored.
    bool SaveRouterValues(const RouterValues& values) const;
    // RouterAddresses as stored ("" when missing: signed lines from any sender).
    std::string LoadRouterAddresses() const;
    // NoticeStyle: "desktop" or "popup"; missing or anything else is the pop-up.
    NoticeStyle LoadNoticeStyle() const;
    // AlertNotices and BlockNotices: "0" turns that kind off; missing or anything else is on.
    NoticeSwitches LoadNoticeSwitches() const;
    // ArchiveDays and ArchiveMaxMB, checked (see CheckedArchiveLimit); defaults when missing.
    void LoadArchiveLimits(int& days, int& maxMegabytes) const;
    // Every setting as the file holds it, checked; the defaults when it is missing or cannot
    // be read.
    Settings Load() const;
    // Stores the named keys of settings; refuses (warning "Settings_Keep_Msg") and writes
    // nothing over a file that cannot be read. False when nothing was stored.
    bool Store(const Settings& settings, std::initializer_list<std::string_view> keys) const;
    // Whether the file exists but cannot be read now: it may hold the router's values, so
    // the intake must not open on the built-in ones.
    bool Unreadable() const;
    const std::string& Path() const { return m_file.Path(); }
    // Stores both values of the Advanced box; like SavePortAndInterval it warns and writes
    // nothing over a file that cannot be read. False when nothing was stored.
    bool SaveAdvanced(const std::string& routerAddresses, NoticeStyle style) const;
    // TimeCheck ("1" is on, anything else off) and TimeCheckMinutes (see
    // CheckedTimeCheckMinutes); the defaults when missing or unreadable.
    TimeCheckSettings LoadTimeCheck() const;
    // Stores both; refuses a file that cannot be read as SaveAdvanced does.
    bool SaveTimeCheck(const TimeCheckSettings& check) const;

private:
    const SettingsFile& m_file;
    const AutostartEntry& m_autostart;
    std::string m_executablePath;
    Warn m_warn;
    mutable bool m_warnedUnreadable = false;

    void WarnUnreadableOnce() const;
};

}  // namespace torvane
