// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"

namespace torvane {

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
            m_file.Set(WriteSettings(Settings{}, {"Port", "Interval"}));
            return kDefaultPort;
        case SettingsFile::State::Unreadable:
            // The user's values are still in there: run on the built-in ones, write nothing.
            WarnUnreadableOnce();
            return kDefaultPort;
        case SettingsFile::State::Read:
            break;
    }
    interval = ReadSettings(values).interval;
    return StoredPort(values);
}

int StoredPort(const SettingValues& values) {
    return ReadSettings(values).port;
}

bool SettingsStore::Unreadable() const {
    SettingValues values;
    return m_file.Read(values) == SettingsFile::State::Unreadable;
}

int SettingsStore::LoadLaunchOnStartup() const {
    SettingValues values;
    switch (m_file.Read(values)) {
        case SettingsFile::State::Missing:
            m_file.Set(WriteSettings(Settings{}, {"Launch on Startup"}));
            return 1;
        case SettingsFile::State::Unreadable:
            WarnUnreadableOnce();
            return 1;
        case SettingsFile::State::Read:
            break;
    }
    return ReadSettings(values).launchOnStartup ? 1 : 0;
}

Settings SettingsStore::Load() const {
    const auto values = m_file.Open();
    return values ? ReadSettings(*values) : Settings{};
}

bool SettingsStore::Store(const Settings& settings, std::initializer_list<std::string_view> keys) const {
    SettingValues values;
    if (m_file.Read(values) == SettingsFile::State::Unreadable) {
        if (m_warn) m_warn("Settings_Keep_Msg");
        return false;
    }
    return m_file.Set(WriteSettings(settings, keys));
}

bool SettingsStore::SavePortAndInterval(int port, int interval) const {
    Settings settings;
    settings.port = port;
    settings.interval = interval;
    return Store(settings, {"Port", "Interval"});
}

void SettingsStore::SetAutostart(bool on) const {
    SettingValues values;
    const SettingsFile::State state = m_file.Read(values);
    // Refused with the port and interval already; the entry follows the stored switch.
    if (state == SettingsFile::State::Unreadable) return;
    Settings settings;
    settings.launchOnStartup = on && state != SettingsFile::State::Missing;
    if (state != SettingsFile::State::Missing) {
        if (on)
            m_autostart.Write(m_executablePath);
        else
            m_autostart.Remove();
    }
    m_file.Set(WriteSettings(settings, {"Launch on Startup"}));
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
    return Load().routerAddresses;
}

NoticeStyle SettingsStore::LoadNoticeStyle() const {
    return Load().noticeStyle;
}

NoticeSwitches SettingsStore::LoadNoticeSwitches() const {
    const Settings settings = Load();
    return {settings.alertNotices, settings.blockNotices};
}

void SettingsStore::LoadArchiveLimits(int& days, int& maxMegabytes) const {
    const Settings settings = Load();
    days = settings.archiveDays;
    maxMegabytes = settings.archiveMaxMB;
}

bool SettingsStore::SaveAdvanced(const std::string& routerAddresses, NoticeStyle style) const {
    Settings settings;
    settings.routerAddresses = routerAddresses;
    settings.noticeStyle = style;
    return Store(settings, {"RouterAddresses", "NoticeStyle"});
}

TimeCheckSettings SettingsStore::LoadTimeCheck() const {
    const Settings settings = Load();
    return {settings.timeCheck, settings.timeCheckMinutes};
}

bool SettingsStore::SaveTimeCheck(const TimeCheckSettings& check) const {
    Settings settings;
    settings.timeCheck = check.m_enabled;
    settings.timeCheckMinutes = check.m_minutes;
    return Store(settings, {"TimeCheck", "TimeCheckMinutes"});
}

}  // namespace torvane
