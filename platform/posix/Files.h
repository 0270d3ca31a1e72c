// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Small POSIX file helpers shared by the settings, autostart and history files.
namespace torvane {

// Creates the directory and its missing parents with the given mode. True when it exists after.
bool MakeDirectories(const std::string& path, mode_t mode = 0700);
// The whole file, or nothing when it does not exist, cannot be read or exceeds maxBytes.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes = 1 << 20);
// Writes bytes to a temporary file beside path, flushes it to disk and renames it over path,
// so a crash leaves either the old or the new file. Creates missing parent directories.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);
// Appends bytes to the file (created with mode when missing, parent directories too).
bool AppendFile(const std::string& path, std::string_view bytes, mode_t mode = 0600);
bool FileExists(const std::string& path);
// Removes the file; true also when there was none.
bool RemoveFile(const std::string& path);
std::string DirectoryOf(const std::string& path);

}  // namespace torvane
