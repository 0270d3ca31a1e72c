// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileStore.h"

namespace torvane {

using SettingValues = std::vector<std::pair<std::string, std::string>>;

// The program's settings key: a file of "Name=value" lines, mode 0600, replaced atomically.
// Blanks around names and values do not count; comment ('#', ';'), blank, "[section]" and
// other lines are kept where they are when the program changes a value. A name counts at its
// first line, in whatever section.
class SettingsFile {
public:
    enum class State { Read, Missing, Unreadable };
    // Files larger than this are not ours to rewrite.
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    // files outlives the settings file. A read-only one (a service manager's credential) is
    // read and never written, created or cleaned up after.
    SettingsFile(IFileStore& files, std::string path, bool readOnly = false)
        : m_files(files), m_path(std::move(path)), m_readOnly(readOnly) {}

    // Missing only when there is no file; a file that exists but cannot be read (rights, a
    // device or FIFO, over kMaxBytes) is Unreadable and must never be written over.
    State Read(SettingValues& values) const;
    // The values, or nothing when the file is missing or unreadable (the key cannot be opened).
    std::optional<SettingValues> Open() const;
    // Sets the given values, keeping every other line; creates a missing file. False, and the
    // file untouched, when it exists but cannot be read, is read-only, or cannot be written.
    bool Set(const SettingValues& changes) const;
    const std::string& Path() const { return m_path; }
    // Removes what an interrupted rewrite left beside the file (only while the lock is held).
    void RemoveStaleTemporaries() const {
        if (!m_readOnly) m_files.RemoveStaleTemporaries(m_path);
    }

    // The lines of text without their LF; a final LF ends the last line and opens none.
    static std::vector<std::string_view> Lines(std::string_view text);
    static SettingValues Parse(std::string_view text);
    // text with each change applied at the first line of its name (or appended); every other
    // line unchanged. Names and values holding CR, LF or a name holding '=' are refused.
    static std::optional<std::string> Edit(std::string_view text, const SettingValues& changes);
    static std::optional<std::string> Find(const SettingValues& values, std::string_view name);
    // A value read as a 32-bit number; nothing when missing or not a number.
    static std::optional<long> FindNumber(const SettingValues& values, std::string_view name);
    // A stored text read as a 32-bit number; nothing when it is not one.
    static std::optional<long> Number(std::string_view text);

private:
    IFileStore& m_files;
    std::string m_path;
    bool m_readOnly = false;
};

}  // namespace torvane
