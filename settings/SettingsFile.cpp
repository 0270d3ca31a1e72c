#include "settings/SettingsFile.h"

#include <charconv>

namespace torvane {

namespace {

SettingValues Parse(std::string_view text) {
    SettingValues values;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0 || line[0] == '#' || line[0] == ';') continue;
        values.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
    return values;
}

}  // namespace

std::optional<SettingValues> SettingsFile::Open() const {
    constexpr std::size_t kMaxBytes = 64 * 1024;
    const auto text = m_files.Read(m_path, 0, kMaxBytes + 1);
    if (!text || text->size() > kMaxBytes) return std::nullopt;
    return Parse(*text);
}

bool SettingsFile::Set(const SettingValues& changes) const {
    SettingValues values = Open().value_or(SettingValues{});
    for (const auto& [name, value] : changes) {
        bool replaced = false;
        for (auto& entry : values) {
            if (entry.first == name) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced) values.emplace_back(name, value);
    }
    std::string text;
    for (const auto& [name, value] : values)
        text += name + "=" + value + "\n";
    return m_files.Replace(m_path, text, 0600);
}

std::optional<std::string> SettingsFile::Find(const SettingValues& values, std::string_view name) {
    for (const auto& entry : values)
        if (entry.first == name) return entry.second;
    return std::nullopt;
}

std::optional<long> SettingsFile::FindNumber(const SettingValues& values, std::string_view name) {
    const auto text = Find(values, name);
    if (!text) return std::nullopt;
    long value = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || value < -2147483648L || value > 4294967295L) return std::nullopt;
    return value;
}

}  // namespace torvane
