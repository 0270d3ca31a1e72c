// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFile.h"

#include <charconv>

#include "text/TextCut.h"

namespace torvane {

namespace {

// The name and value of a "Name=value" line; nothing for comments, sections and the rest.
std::optional<std::pair<std::string_view, std::string_view>> Entry(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';' || trimmed[0] == '[') return std::nullopt;
    // The first '=' splits the line, so a value may hold more of them: "a=b=c" is the name "a"
    // with the value "b=c".
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view name = Trim(trimmed.substr(0, eq));
    if (name.empty()) return std::nullopt;
    return std::pair{name, Trim(trimmed.substr(eq + 1))};
}

// A line break inside a name or value would split the entry, and Parse would take the rest for a
// line of its own.
bool Writable(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

// The views point into text, which must outlive them. "a\n\nb\n" gives "a", "" and "b"; an empty
// text gives no lines.
std::vector<std::string_view> SettingsFile::Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// Repeated names are all kept in file order; Find then returns the first, the same one that Edit
// changes.
SettingValues SettingsFile::Parse(std::string_view text) {
    SettingValues values;
    for (const std::string_view line : Lines(text))
        if (const auto entry = Entry(line)) values.emplace_back(std::string(entry->first), std::string(entry->second));
    return values;
}

std::optional<std::string> SettingsFile::Edit(std::string_view text, const SettingValues& changes) {
    std::vector<std::string> lines;
    for (const std::string_view line : Lines(text))
        lines.emplace_back(line);
    for (const auto& [name, value] : changes) {
        // Refuses names that Entry would not give back from the written line, such as "#x" or "
        // x". One bad change drops the whole edit, including changes already applied to lines.
        if (name.empty() || name != Trim(name) || name.find('=') != std::string::npos || name[0] == '#' ||
            name[0] == ';' || name[0] == '[' || !Writable(name) || !Writable(value))
            return std::nullopt;
        bool replaced = false;
        for (auto& line : lines) {
            const auto entry = Entry(line);
            // Stops at the first match below, so later lines with the same name stay as they are.
            if (!entry || entry->first != name) continue;
            // A file written with CR LF keeps its line ends.
            const bool cr = !line.empty() && line.back() == '\r';
            line = name + "=" + value + (cr ? "\r" : "");
            replaced = true;
            break;
        }
        if (!replaced) lines.push_back(name + "=" + value);
    }
    // Each line gets an LF, so a last line that had none gains one.
    std::string out;
    for (const auto& line : lines)
        out += line + "\n";
    return out;
}

SettingsFile::State SettingsFile::Read(SettingValues& values) const {
    const FileRead read = ReadRegularFile(m_files, m_path, kMaxBytes);
    // Cleared before the status is looked at, so a caller never sees old values beside Missing or
    // Unreadable.
    values.clear();
    switch (read.status) {
        case ReadStatus::Missing:
            return State::Missing;
        case ReadStatus::Unreadable:
            return State::Unreadable;
        case ReadStatus::Read:
            break;
    }
    values = Parse(read.bytes);
    return State::Read;
}

std::optional<SettingValues> SettingsFile::Open() const {
    SettingValues values;
    if (Read(values) != State::Read) return std::nullopt;
    return values;
}

bool SettingsFile::Set(const SettingValues& changes) const {
    if (m_readOnly) return false;
    const FileRead read = ReadRegularFile(m_files, m_path, kMaxBytes);
    // Only Unreadable stops here; a missing file goes on to Edit and is created by Replace.
    if (read.status == ReadStatus::Unreadable) return false;
    const auto text = Edit(read.bytes, changes);
    return text && m_files.Replace(m_path, *text, 0600);
}

std::optional<std::string> SettingsFile::Find(const SettingValues& values, std::string_view name) {
    for (const auto& entry : values)
        if (entry.first == name) return entry.second;
    return std::nullopt;
}

std::optional<long> SettingsFile::FindNumber(const SettingValues& values, std::string_view name) {
    const auto text = Find(values, name);
    return text ? Number(*text) : std::nullopt;
}

std::optional<long> SettingsFile::Number(std::string_view text) {
    long value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be the number: "10s" stops before last, and "+10" or an empty text fails
    // outright. The range joins signed and unsigned 32-bit values, so both -1 and 4294967295 pass.
    if (ec != std::errc() || ptr != last || value < -2147483648L || value > 4294967295L) return std::nullopt;
    return value;
}

}  // namespace torvane
