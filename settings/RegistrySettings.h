#pragma once
#include <string>

#include "settings/AutostartEntry.h"
#include "decoding/RouterValues.h"
#include "settings/SettingValues.h"
#include "settings/SettingsFile.h"

namespace torvane {

// The stored settings: port, interval and autostart, plus the router values the program
// reads but never writes. Failures are silent; the program then runs on its built-in values.
class RegistrySettings {
public:
    RegistrySettings(const SettingsFile& file, const AutostartEntry& autostart, std::string executablePath);

    // The stored port; sets interval from the file when the key exists. A missing key is
    // created with the port 514 and the interval 10.
    int LoadPortAndInterval(int& interval) const;
    // Whether autostart is on (a key without the value counts as on, like a new key).
    int LoadLaunchOnStartup() const;
    void SavePortAndInterval(int port, int interval) const;
    void SetAutostart(bool on) const;
    // Fills the router values from the file; a missing or malformed value keeps its default.
    void LoadRouterValues(RouterValues& values) const;

private:
    const SettingsFile& m_file;
    const AutostartEntry& m_autostart;
    std::string m_executablePath;
};

}  // namespace torvane
