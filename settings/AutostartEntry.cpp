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

namespace {

// TryExec is a plain string value: only the backslash needs escaping (control characters
// were refused with the Exec line).
std::string TryExecValue(std::string_view path) {
    std::string value;
    for (char c : path) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

}  // namespace

std::optional<std::string> DesktopEntryText(std::string_view executablePath) {
    const auto exec = QuoteExecArgument(executablePath);
    if (!exec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Torvane Alert\n"
           "Comment=Security router alerts in the tray\n"
           "Name[zh_CN]=Torvane \xe8\xad\xa6\xe5\x91\x8a\n"
           "Exec=" +
           *exec +
           "\n"
           // A removed program leaves the entry behind: the session then skips it quietly.
           "TryExec=" +
           TryExecValue(executablePath) +
           "\n"
           "Icon=torvane-alert\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

AutostartStep AutostartAtStart(std::optional<bool> stored, bool entryExists) {
    // Never chosen: the default (on) is made true, so the ticked box is what the session does.
    if (!stored) return entryExists ? AutostartStep::StoreOn : AutostartStep::WriteEntry;
    // Chosen once, the entry is the user's: removed or added by hand or by the desktop's own
    // start-up tool, the switch follows it instead of undoing it.
    if (*stored == entryExists) return AutostartStep::Keep;
    return entryExists ? AutostartStep::StoreOn : AutostartStep::StoreOff;
}

bool AutostartEntry::Write(const std::string& executablePath) const {
    const auto text = DesktopEntryText(executablePath);
    if (!text || !m_files.Replace(m_path, *text, 0644)) return false;
    if (!m_legacyPath.empty()) m_files.Remove(m_legacyPath);
    return true;
}

bool AutostartEntry::Remove() const {
    const bool removed = m_files.Remove(m_path);
    return (m_legacyPath.empty() || m_files.Remove(m_legacyPath)) && removed;
}

bool AutostartEntry::Exists() const {
    return FileExists(m_files, m_path) || (!m_legacyPath.empty() && FileExists(m_files, m_legacyPath));
}

bool AutostartEntry::ReplaceLegacy(const std::string& executablePath) const {
    if (m_legacyPath.empty() || !FileExists(m_files, m_legacyPath)) return false;
    return Write(executablePath);
}

}  // namespace torvane
