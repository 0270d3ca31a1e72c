// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EarlyStart.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/posix/Privileges.h"
#include "platform/posix/XdgPaths.h"
#include "settings/SecretFileMode.h"
#include "settings/SettingsStore.h"

namespace torvane {

// Finds the settings file, then reads it, binds the port it names and drops the capabilities, in
// that order, because the port comes from the file and a low port may need the rights given up
// last.
SettingsLocation FindSettings() {
    // systemd re-creates the credential only when the service starts again.
    const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
    if (credentials != nullptr && credentials[0] == '/') return {std::string(credentials) + "/settings.ini", true};
    return {ConfigHome() + "/torvane-alert/settings.ini", false};
}

void StartEarly(EarlyStart& start, const SettingsFile& file, int portOverride) {
    SettingValues values;
    start.settings = file.Read(values);
    struct stat st {};
    start.secretExposed = start.settings == SettingsFile::State::Read && ::stat(file.Path().c_str(), &st) == 0 &&
                          SecretReadableByOthers(values, st.st_mode);
    start.port = static_cast<std::uint16_t>(portOverride != 0 ? portOverride : ReadSettings(values).port);
    // A missing file still gets a bind; only an unreadable one prevents it.
    if (start.settings != SettingsFile::State::Unreadable) start.bind = start.socket.Open(start.port, nullptr);
    // Asked before the drop, which would change the answer.
    const bool couldBindLow = MayBindLowPorts();
    if (DropCapabilities(start.dropFailure)) start.lowPortsGivenUp = couldBindLow;
}

}  // namespace torvane
