// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileStore.h"

namespace torvane {

// The freedesktop autostart entry that starts the program at log-on (without "show").
class AutostartEntry {
public:
    // path: $XDG_CONFIG_HOME/autostart/net.torvane.Alert.desktop; legacyPath: the entry an
    // earlier version wrote (Kivo.desktop), which counts as this one until it is replaced.
    AutostartEntry(IFileStore& files, std::string path, std::string legacyPath = {})
        : m_files(files), m_path(std::move(path)), m_legacyPath(std::move(legacyPath)) {}

    // Writes the entry for this executable (and drops the earlier one); false when it cannot
    // be written.
    bool Write(const std::string& executablePath) const;
    bool Remove() const;
    bool Exists() const;
    // An earlier version's entry is rewritten as ours, so that it names this executable and
    // carries TryExec; false when there was none or it could not be replaced.
    bool ReplaceLegacy(const std::string& executablePath) const;
    const std::string& Path() const { return m_path; }

private:
    IFileStore& m_files;
    std::string m_path;
    std::string m_legacyPath;
};

// The executable as one quoted Exec argument under the Desktop Entry rules, or nothing for a
// path that no Exec line can carry (control characters).
std::optional<std::string> QuoteExecArgument(std::string_view path);
std::optional<std::string> DesktopEntryText(std::string_view executablePath);

// What the desktop program does at its start so that "Launch on Startup" and the entry agree.
enum class AutostartStep { Keep, WriteEntry, StoreOn, StoreOff };
// stored: the switch as the settings file holds it, nothing when it was never stored.
AutostartStep AutostartAtStart(std::optional<bool> stored, bool entryExists);

}  // namespace torvane
