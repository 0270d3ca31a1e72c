// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "settings/AutostartEntry.h"
#include "router/RouterValues.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

namespace torvane {

// The stored settings (see Settings.h for the keys, their defaults and checks), the
// autostart entry and the router values the Advanced box sets. Write failures are silent;
// the program then runs on its built-in values. A file that exists but cannot be read is
// never written over: warn runs with "Settings_Read_Msg" once per run when it is met at
// start, and with "Settings_Keep_Msg" at each save it refuses.
class SettingsStore {
public:
    using Warn = std::function<void(const char* key)>;
    SettingsStore(const SettingsFile& file, const AutostartEntry& autostart, std::string executablePath,
                  Warn warn = nullptr);

    // Every setting as the file holds it, checked; the defaults when it is missing or cannot
    // be read.
    Settings Load() const;
    // Load at the start of a run: removes the temporary files an interrupted save left behind,
    // creates a missing file with Port and Interval (or the next start would read the interval
    // as 0, no filter), and warns once when the file cannot be read.
    Settings LoadAtStart() const;
    // Stores the named keys of settings; refuses (warning "Settings_Keep_Msg") and writes
    // nothing over a file that cannot be read. False when nothing was stored.
    bool Store(const Settings& settings, std::initializer_list<std::string_view> keys) const;
    // Stores "Launch on Startup" and writes or removes the autostart entry to follow it; a
    // missing file gets the key switched off and no entry.
    void SetAutostart(bool on) const;
    // At the desktop program's start, before the settings are loaded: replaces an earlier
    // version's entry, then makes the stored switch and the entry agree (AutostartAtStart).
    // The first start writes the entry the default promises; a file that cannot be read or
    // written changes nothing, and a stored switch never comes without its entry.
    void SettleAutostart() const;
    // Fills the router values from the file; a missing or malformed value keeps what values
    // holds, and the names of the malformed ones go to malformed (never their text).
    void LoadRouterValues(RouterValues& values, std::vector<std::string>* malformed = nullptr) const;
    // Stores the router values the Advanced box sets; like Store it warns and writes nothing
    // over a file that cannot be read. False when nothing was stored.
    bool SaveRouterValues(const RouterValues& values) const;
    // Whether the file exists but cannot be read now: it may hold the router's values, so
    // the intake must not open on the built-in ones.
    bool Unreadable() const;
    const std::string& Path() const { return m_file.Path(); }

private:
    const SettingsFile& m_file;
    const AutostartEntry& m_autostart;
    std::string m_executablePath;
    Warn m_warn;
    mutable bool m_warnedUnreadable = false;

    void WarnUnreadableOnce() const;
};

}  // namespace torvane
