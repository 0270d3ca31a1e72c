#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// The few file operations the core needs, so that its tests can hand in a file system that fails.
class IFiles {
public:
    IFiles() = default;
    IFiles(const IFiles&) = delete;
    IFiles& operator=(const IFiles&) = delete;
    virtual ~IFiles() = default;

    // At most maxBytes from offset on (empty at the end); nothing when the file is missing or unreadable.
    virtual std::optional<std::string> Read(const std::string& path, std::uint64_t offset, std::size_t maxBytes) = 0;
    // Replaces the file atomically (a crash leaves the old or the new one); creates parent directories.
    virtual bool Replace(const std::string& path, std::string_view bytes, unsigned mode) = 0;
    // Appends to the file, created with mode when missing (parent directories too).
    virtual bool Append(const std::string& path, std::string_view bytes, unsigned mode) = 0;
    // Removes the file; true also when there was none.
    virtual bool Remove(const std::string& path) = 0;
    virtual bool Exists(const std::string& path) = 0;
};

}  // namespace torvane
