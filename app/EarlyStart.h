// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "platform/posix/PosixUdpSocket.h"
#include "settings/SettingsFile.h"

namespace torvane {

// Where the settings are: $CREDENTIALS_DIRECTORY/settings.ini, read-only, when a service
// manager hands them over as a credential; $XDG_CONFIG_HOME/torvane-alert/settings.ini
// otherwise.
struct SettingsLocation {
    std::string path;
    bool readOnly = false;
};
SettingsLocation FindSettings();

// What a start does before any Qt object or plugin exists, with the rights it was started
// with: it looks at the settings file, binds the first port, and then gives up every
// capability, so no code that Qt loads later ever holds one.
struct EarlyStart {
    SettingsFile::State settings = SettingsFile::State::Missing;
    // The router's key sits in a file that other users can read.
    bool secretExposed = false;
    std::uint16_t port = 0;
    // Open when the bind succeeded; bind is its result. Nothing is bound while the
    // settings cannot be read.
    PosixUdpSocket socket;
    SocketError bind = SocketError::None;
    // Ports below 1024 could be bound at start and no longer can.
    bool lowPortsGivenUp = false;
    // Why the capabilities could not be given up; empty when they were.
    std::string dropFailure;
};

// Fills start: reads file, binds portOverride (when not 0) or the stored port unless the file
// cannot be read, then drops the capabilities.
void StartEarly(EarlyStart& start, const SettingsFile& file, int portOverride);

}  // namespace torvane
