// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/FileStore.h"

// Small POSIX file helpers behind PosixFileStore and the programs' own paths.
namespace torvane {

// Writes all of bytes to fd, again after a signal or a short write. False on an error.
bool WriteAll(int fd, std::string_view bytes);
// Creates the directory and its missing parents with the given mode. True when it exists after.
bool MakeDirectories(const std::string& path, mode_t mode = 0700);
// The whole of a regular file. Missing only when there is no such file; a device, FIFO,
// directory, a file over maxBytes or a read error is Unreadable (a FIFO is never waited on).
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes);
// The whole file, or nothing when it does not exist, cannot be read or exceeds maxBytes.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes = 1 << 20);
// Writes bytes to a temporary file beside path ("<name>.tmp-XXXXXX"), flushes it to disk and
// renames it over path, so a crash leaves either the old or the new file. Creates missing
// parent directories.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);
// Removes the temporary files of WriteFileAtomically that a crash or kill left beside path.
// Call only while no other process writes the file (the single-instance lock is held).
void RemoveStaleTemporaries(const std::string& path);
// Opens path for reading without following it into a FIFO's wait or through a symbolic link:
// -1 with errno set, and errno EINVAL for anything but a regular file (a link included). writable adds
// O_RDWR|O_CREAT|O_APPEND.
int OpenRegularFile(const std::string& path, bool writable, mode_t mode = 0600);
bool FileExists(const std::string& path);
// Removes the file; true also when there was none.
bool RemoveFile(const std::string& path);
std::string DirectoryOf(const std::string& path);
// Moves the file from to to once: only when from exists and to does not, by a hard link (or,
// across filesystems, a synced copy renamed into place) before from is removed, so a crash
// leaves the file in one place or both, never in none. True when it was moved.
bool MoveFileOnce(const std::string& from, const std::string& to);

}  // namespace torvane
