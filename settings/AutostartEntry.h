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
    // path: $XDG_CONFIG_HOME/autostart/Kivo.desktop
    AutostartEntry(IFileStore& files, std::string path) : m_files(files), m_path(std::move(path)) {}

    // Writes the entry for this executable; false when it cannot be written.
    bool Write(const std::string& executablePath) const;
    bool Remove() const;
    bool Exists() const;
    const std::string& Path() const { return m_path; }

private:
    IFileStore& m_files;
    std::string m_path;
};

// The executable as one quoted Exec argument under the Desktop Entry rules, or nothing for a
// path that no Exec line can carry (control characters).
std::optional<std::string> QuoteExecArgument(std::string_view path);
std::optional<std::string> DesktopEntryText(std::string_view executablePath);

}  // namespace torvane
