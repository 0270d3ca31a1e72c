/*
 * Declares stateless whole-file and byte-range operations that take a path on each call.
 */
#pragma once
#include "platform/Files.h"

namespace torvane {

// IFiles on the POSIX helpers of Files.h.
class PosixFiles : public IFiles {
public:
    // An empty optional means the read failed; a short string means the file ended first.
    std::optional<std::string> Read(const std::string& path, std::uint64_t offset, std::size_t maxBytes) override;
    bool Replace(const std::string& path, std::string_view bytes, unsigned mode) override;
    bool Append(const std::string& path, std::string_view bytes, unsigned mode) override;
    bool Remove(const std::string& path) override;
    bool Exists(const std::string& path) override;
};

}  // namespace torvane
