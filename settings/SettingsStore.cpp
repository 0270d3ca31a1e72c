// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"

namespace torvane {

// Ties the settings file, the autostart entry and the router values together, reading the file
// anew for each load or save instead of caching it. Methods that write look at the file's state
// first, so an unreadable file is left alone while a missing one can be created. The file and
// autostart objects are held by reference and must outlive the store. The only state that changes
// between calls is the flag that limits the read warning to one.
SettingsStore::SettingsStore(const SettingsFile& file, const AutostartEntry& autostart, std::string executablePath,
                             Warn warn)
    : m_file(file), m_autostart(autostart), m_executablePath(std::move(executablePath)), m_warn(std::move(warn)) {
}

void SettingsStore::WarnUnreadableOnce() const {
    if (m_warnedUnreadable) return;
    // Set before the callback runs, so a callback that loads the settings again cannot repeat the
    // warning.
    m_warnedUnreadable = true;
    if (m_warn) m_warn("Settings_Read_Msg");
}

Settings SettingsStore::LoadAtStart() const {
    m_file.RemoveStaleTemporaries();
    SettingValues values;
    switch (m_file.Read(values)) {
        case SettingsFile::State::Missing:
            // A failed write is ignored; the defaults returned next are the same either way.
            m_file.Set(WriteSettings(Settings{}, {"Port", "Interval"}));
            return Settings{};
        case SettingsFile::State::Unreadable:
            // The user's values are still in there: run on the built-in ones, write nothing.
            WarnUnreadableOnce();
            return Settings{};
        case SettingsFile::State::Read:
            break;
    }
    return ReadSettings(values);
}

bool SettingsStore::Unreadable() const {
    SettingValues values;
    return m_file.Read(values) == SettingsFile::State::Unreadable;
}

Settings SettingsStore::Load() const {
    const auto values = m_file.Open();
    // The defaults are not the same as reading an empty list: Settings{} has interval 10, while
    // ReadSettings without the key gives 0.
    return values ? ReadSettings(*values) : Settings{};
}

bool SettingsStore::Store(const Settings& settings, std::initializer_list<std::string_view> keys) const {
    SettingValues values;
    if (m_file.Read(values) == SettingsFile::State::Unreadable) {
        if (m_warn) m_warn("Settings_Keep_Msg");
        return false;
    }
    // Only the named keys are changed; a missing file is created with just those.
    return m_file.Set(WriteSettings(settings, keys));
}

void SettingsStore::SetAutostart(bool on) const {
    SettingValues values;
    const SettingsFile::State state = m_file.Read(values);
    // Refused with the port and interval already; the entry follows the stored switch.
    if (state == SettingsFile::State::Unreadable) return;
    Settings settings;
    // With no file the switch is stored as "0" even when on is true, since no entry is written in
    // that case.
    settings.launchOnStartup = on && state != SettingsFile::State::Missing;
    if (state != SettingsFile::State::Missing) {
        if (on)
            m_autostart.Write(m_executablePath);
        else
            m_autostart.Remove();
    }
    m_file.Set(WriteSettings(settings, {"Launch on Startup"}));
}

void SettingsStore::SettleAutostart() const {
    m_autostart.ReplaceLegacy(m_executablePath);
    SettingValues values;
    const SettingsFile::State state = m_file.Read(values);
    if (state == SettingsFile::State::Unreadable) return;
    // Stays empty when the key is missing or not a number, which AutostartAtStart gets as a case
    // apart from a stored 0.
    std::optional<bool> stored;
    if (const auto number = SettingsFile::FindNumber(values, "Launch on Startup")) stored = *number != 0;
    const AutostartStep step = AutostartAtStart(stored, m_autostart.Exists());
    if (step == AutostartStep::Keep) return;
    Settings settings;
    settings.launchOnStartup = step != AutostartStep::StoreOff;
    // A missing file gets the port and interval as well, as the first load would write them.
    const bool written = state == SettingsFile::State::Missing
                             ? m_file.Set(WriteSettings(settings, {"Port", "Interval", "Launch on Startup"}))
                             : m_file.Set(WriteSettings(settings, {"Launch on Startup"}));
    // The entry is tried only after the switch is stored, so a failed save leaves no new entry. If
    // the entry then fails, the switch is stored again as off.
    if (!written || step != AutostartStep::WriteEntry || m_autostart.Write(m_executablePath)) return;
    // The entry cannot be written: the box must not promise it.
    settings.launchOnStartup = false;
    m_file.Set(WriteSettings(settings, {"Launch on Startup"}));
}

void SettingsStore::LoadRouterValues(RouterValues& router, std::vector<std::string>* malformed) const {
    const auto values = m_file.Open();
    if (!values) return;
    for (const RouterValueRule& rule : kRouterValueRules) {
        const auto value = SettingsFile::Find(*values, rule.name);
        if (!value) continue;
        // Each value is checked on its own, so one malformed value does not keep the others from
        // being taken over.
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
    // Rules without a labelKey are loaded but not saved, so their lines in the file stay as they
    // are.
    for (const RouterValueRule& rule : kRouterValueRules)
        if (rule.labelKey != nullptr) changes.emplace_back(rule.name, router.*rule.member);
    return m_file.Set(changes);
}

}  // namespace torvane
