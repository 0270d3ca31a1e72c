// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/FileStore.h"

namespace torvane {

// IFileStore on POSIX files.
class PosixFileStore : public IFileStore {
public:
    PosixFileStore() = default;
    // Ownership of the opened file passes to the caller through the unique_ptr, while the outcome
    // of the attempt travels separately in the result reference.
    std::unique_ptr<IOpenFile> Open(const std::string& path, OpenMode mode, OpenResult& result) override;
    bool Replace(const std::string& path, std::string_view bytes, unsigned mode) override;
    bool Remove(const std::string& path) override;
    void RemoveStaleTemporaries(const std::string& path) override;
};

}  // namespace torvane
