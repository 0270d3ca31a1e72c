// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AutostartEntry.h"

namespace torvane {

std::optional<std::string> QuoteExecArgument(std::string_view path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
        // Inside quotes ", `, $ and \ take a backslash; the value's string escaping then
        // doubles every backslash, and a literal % is written %%.
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
            quoted += c;
        } else if (c == '\\') {
            quoted += "\\\\\\\\";
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::optional<std::string> DesktopEntryText(std::string_view executablePath) {
    const auto exec = QuoteExecArgument(executablePath);
    if (!exec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Torvane Alert\n"
           "Comment=Security router alerts in the tray\n"
           "Exec=" +
           *exec +
           "\n"
           "Icon=torvane-alert\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::Write(const std::string& executablePath) const {
    const auto text = DesktopEntryText(executablePath);
    return text && m_files.Replace(m_path, *text, 0644);
}

bool AutostartEntry::Remove() const {
    return m_files.Remove(m_path);
}

bool AutostartEntry::Exists() const {
    return FileExists(m_files, m_path);
}

}  // namespace torvane
