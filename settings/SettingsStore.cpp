// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"

namespace torvane {

namespace {

constexpr const char* kPort = "Port";
constexpr const char* kInterval = "Interval";
constexpr const char* kLaunch = "Launch on Startup";
constexpr const char* kRouterAddresses = "RouterAddresses";
constexpr const char* kNoticeStyle = "NoticeStyle";
constexpr const char* kAlertNotices = "AlertNotices";
constexpr const char* kBlockNotices = "BlockNotices";
constexpr const char* kArchiveDays = "ArchiveDays";
constexpr const char* kArchiveMaxMB = "ArchiveMaxMB";
constexpr const char* kTimeCheck = "TimeCheck";
constexpr const char* kTimeCheckMinutes = "TimeCheckMinutes";

}  // namespace

SettingsStore::SettingsStore(const SettingsFile& file, const AutostartEntry& autostart, std::string executablePath,
                             Warn warn)
    : m_file(file), m_autostart(autostart), m_executablePath(std::move(executablePath)), m_warn(std::move(warn)) {
}

void SettingsStore::WarnUnreadableOnce() const {
    if (m_warnedUnreadable) return;
    m_warnedUnreadable = true;
    if (m_warn) m_warn("Settings_Read_Msg");
}

int SettingsStore::LoadPortAndInterval(int& interval) const {
    m_file.RemoveStaleTemporaries();
    SettingValues values;
    switch (m_file.Read(values)) {
        case SettingsFile::State::Missing:
            // Store the interval with the port, or the next start would read it as 0 (no filter).
            m_file.Set({{kPort, std::to_string(kDefaultPort)}, {kInterval, std::to_string(kDefaultInterval)}});
            return kDefaultPort;
        case SettingsFile::State::Unreadable:
            // The user's values are still in there: run on the built-in ones, write nothing.
            WarnUnreadableOnce();
            return kDefaultPort;
        case SettingsFile::State::Read:
            break;
    }
    if (SettingsFile::Find(values, kInterval)) {
        const long stored = SettingsFile::FindNumber(values, kInterval).value_or(-1);
        interval = (stored >= 0 && stored <= kIntervalMax) ? static_cast<int>(stored) : kDefaultInterval;
    } else {
        interval = 0;
    }
    return StoredPort(values);
}

int StoredPort(const SettingValues& values) {
    const long port = SettingsFile::FindNumber(values, kPort).value_or(kDefaultPort);
    // A port no socket can bind (edited by hand) falls back to the default.
    return IsValidPort(port) ? static_cast<int>(port) : kDefaultPort;
}

bool SettingsStore::Unreadable() const {
    SettingValues values;
    return m_file.Read(values) == SettingsFile::State::Unreadable;
}

int SettingsStore::LoadLaunchOnStartup() const {
    SettingValues values;
    switch (m_file.Read(values)) {
        case SettingsFile::State::Missing:
            m_file.Set({{kLaunch, "1"}});
            return 1;
        case SettingsFile::State::Unreadable:
            WarnUnreadableOnce();
            return 1;
        case SettingsFile::State::Read:
            break;
    }
    return SettingsFile::FindNumber(values, kLaunch).value_or(1) != 0 ? 1 : 0;
}

bool SettingsStore::SavePortAndInterval(int port, int interval) const {
    SettingValues values;
    if (m_file.Read(values) == SettingsFile::State::Unreadable) {
        if (m_warn) m_warn("Settings_Keep_Msg");
        return false;
    }
    return m_file.Set({{kPort, std::to_string(port)}, {kInterval, std::to_string(interval)}});
}

void SettingsStore::SetAutostart(bool on) const {
    SettingValues values;
    const SettingsFile::State state = m_file.Read(values);
    // Refused with the port and interval already; the entry follows the stored switch.
    if (state == SettingsFile::State::Unreadable) return;
    if (state == SettingsFile::State::Missing) {
        m_file.Set({{kLaunch, "0"}});
        return;
    }
    if (on) {
        m_autostart.Write(m_executablePath);
        m_file.Set({{kLaunch, "1"}});
    } else {
        m_autostart.Remove();
        m_file.Set({{kLaunch, "0"}});
    }
}

void SettingsStore::LoadRouterValues(RouterValues& router, std::vector<std::string>* malformed) const {
    const auto values = m_file.Open();
    if (!values) return;
    for (const RouterValueRule& rule : kRouterValueRules) {
        const auto value = SettingsFile::Find(*values, rule.name);
        if (!value) continue;
        if (CheckRouterValue(rule, *value) == RouterValueFault::None)
            router.*rule.member = *value;
        else if (malformed)
            malformed->emplace_back(rule.name);
    }
}

bool SettingsStore::SaveRouterValues(const RouterValues& router) const {
    SettingValues values;
    if (m_file.Read(values) == SettingsFile::State::Unreadable) {
        if (m_warn) m_warn("Settings_Keep_Msg");
        return false;
    }
    SettingValues changes;
    for (const RouterValueRule& rule : kRouterValueRules)
        if (rule.labelKey != nullptr) changes.emplace_back(rule.name, router.*rule.member);
    return m_file.Set(changes);
}

std::string SettingsStore::LoadRouterAddresses() const {
    const auto values = m_file.Open();
    if (!values) return std::string();
    return SettingsFile::Find(*values, kRouterAddresses).value_or(std::string());
}

NoticeStyle SettingsStore::LoadNoticeStyle() const {
    const auto values = m_file.Open();
    if (!values) return NoticeStyle::Popup;
    return SettingsFile::Find(*values, kNoticeStyle) == "desktop" ? NoticeStyle::Desktop : NoticeStyle::Popup;
}

NoticeSwitches SettingsStore::LoadNoticeSwitches() const {
    NoticeSwitches switches;
    const auto values = m_file.Open();
    if (!values) return switches;
    switches.alert = SettingsFile::Find(*values, kAlertNotices) != "0";
    switches.block = SettingsFile::Find(*values, kBlockNotices) != "0";
    return switches;
}

void SettingsStore::LoadArchiveLimits(int& days, int& maxMegabytes) const {
    days = kDefaultArchiveDays;
    maxMegabytes = kDefaultArchiveMaxMB;
    const auto values = m_file.Open();
    if (!values) return;
    if (const auto n = SettingsFile::FindNumber(*values, kArchiveDays))
        days = CheckedArchiveLimit(*n, kArchiveDaysMax, kDefaultArchiveDays);
    if (const auto n = SettingsFile::FindNumber(*values, kArchiveMaxMB))
        maxMegabytes = CheckedArchiveLimit(*n, kArchiveMaxMBMax, kDefaultArchiveMaxMB);
}

bool SettingsStore::SaveAdvanced(const std::string& routerAddresses, NoticeStyle style) const {
    SettingValues values;
    if (m_file.Read(values) == SettingsFile::State::Unreadable) {
        if (m_warn) m_warn("Settings_Keep_Msg");
        return false;
    }
    return m_file.Set(
        {{kRouterAddresses, routerAddresses}, {kNoticeStyle, style == NoticeStyle::Desktop ? "desktop" : "popup"}});
}

TimeCheckSettings SettingsStore::LoadTimeCheck() const {
    TimeCheckSettings check;
    const auto values = m_file.Open();
    if (!values) return check;
    check.m_bTimeCheck = SettingsFile::Find(*values, kTimeCheck) == "1";
    if (const auto n = SettingsFile::FindNumber(*values, kTimeCheckMinutes))
        check.m_nTimeCheckMinutes = CheckedTimeCheckMinutes(*n);
    return check;
}

bool SettingsStore::SaveTimeCheck(const TimeCheckSettings& check) const {
    SettingValues values;
    if (m_file.Read(values) == SettingsFile::State::Unreadable) {
        if (m_warn) m_warn("Settings_Keep_Msg");
        return false;
    }
    return m_file.Set({{kTimeCheck, check.m_bTimeCheck ? "1" : "0"},
                       {kTimeCheckMinutes, std::to_string(CheckedTimeCheckMinutes(check.m_nTimeCheckMinutes))}});
}

}  // namespace torvane
