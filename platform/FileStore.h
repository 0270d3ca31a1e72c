// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace torvane {

// One open regular file.
class IOpenFile {
public:
    IOpenFile() = default;
    IOpenFile(const IOpenFile&) = delete;
    IOpenFile& operator=(const IOpenFile&) = delete;
    virtual ~IOpenFile() = default;

    // Up to size bytes from offset: the count read, 0 at the end, -1 on a read error.
    virtual long ReadAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;
    // The size in bytes, -1 when it cannot be had.
    virtual std::int64_t Size() = 0;
    // Writes every byte at the end; false when any of them did not reach the file.
    virtual bool Append(std::string_view bytes) = 0;
    // Cuts the file back to size bytes.
    virtual bool Truncate(std::uint64_t size) = 0;
};

enum class OpenResult { Opened, Missing, NotRegular, Failed };
enum class OpenMode { Read, AppendOrCreate };

// The files of the history, as plain operations on paths.
class IFileStore {
public:
    IFileStore() = default;
    IFileStore(const IFileStore&) = delete;
    IFileStore& operator=(const IFileStore&) = delete;
    virtual ~IFileStore() = default;

    // Opens a regular file (AppendOrCreate makes a missing one, mode 0600, with its
    // directories). A device, FIFO or directory is NotRegular and is never read or waited on.
    virtual std::unique_ptr<IOpenFile> Open(const std::string& path, OpenMode mode, OpenResult& result) = 0;
    // Replaces the file through a temporary file beside it; a crash leaves the old or the new one.
    virtual bool Replace(const std::string& path, std::string_view bytes) = 0;
    // Removes the temporary files that interrupted replacements left beside path.
    virtual void RemoveStaleTemporaries(const std::string& path) = 0;
};

}  // namespace torvane
