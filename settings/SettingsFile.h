#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Files.h"

namespace torvane {

using SettingValues = std::vector<std::pair<std::string, std::string>>;

// The program's settings key: a file of "Name=value" lines, mode 0600, replaced atomically.
class SettingsFile {
public:
    SettingsFile(IFiles& files, std::string path) : m_files(files), m_path(std::move(path)) {}

    // The values, or nothing when the file is missing or unreadable (the key cannot be opened).
    std::optional<SettingValues> Open() const;
    // Sets the given values, keeping the others; creates the file. False when it cannot be written.
    bool Set(const SettingValues& changes) const;
    const std::string& Path() const { return m_path; }

    static std::optional<std::string> Find(const SettingValues& values, std::string_view name);
    // A value read as a 32-bit number; nothing when missing or not a number.
    static std::optional<long> FindNumber(const SettingValues& values, std::string_view name);

private:
    IFiles& m_files;
    std::string m_path;
};

}  // namespace torvane
