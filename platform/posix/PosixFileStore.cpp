// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PosixFileStore.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/Files.h"

namespace torvane {

namespace {

// Opens regular files for positioned reads and appends, and hands whole-file replacement and
// removal to the helpers from Files.h. Open wraps the helper's descriptor in an object that owns
// it and closes it on destruction. A failed open gives a null pointer, with the reason in result.
class PosixOpenFile : public IOpenFile {
public:
    explicit PosixOpenFile(int fd) : m_fd(fd) {}
    ~PosixOpenFile() override { ::close(m_fd); }

    long ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
            // A signal that interrupts the read starts it again; other errors give -1, and 0 means
            // end of file.
            if (n < 0 && errno == EINTR) continue;
            return n < 0 ? -1 : static_cast<long>(n);
        }
    }
    std::int64_t Size() override {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    }
    bool Append(std::string_view bytes) override { return WriteAll(m_fd, bytes); }
    bool Truncate(std::uint64_t size) override { return ::ftruncate(m_fd, static_cast<off_t>(size)) == 0; }

private:
    int m_fd;
};

}  // namespace

std::unique_ptr<IOpenFile> PosixFileStore::Open(const std::string& path, OpenMode mode, OpenResult& result) {
    const bool writable = mode == OpenMode::AppendOrCreate;
    // Only the writable mode creates directories, so opening a path to read leaves the disk
    // unchanged.
    if (writable && !MakeDirectories(DirectoryOf(path))) {
        result = OpenResult::Failed;
        return nullptr;
    }
    const int fd = OpenRegularFile(path, writable);
    if (fd < 0) {
        // ENOTDIR counts as missing too: a parent in the path is not a directory, so nothing can
        // exist below it.
        result = errno == ENOENT || errno == ENOTDIR ? OpenResult::Missing
                 : errno == EINVAL                   ? OpenResult::NotRegular
                                                     : OpenResult::Failed;
        return nullptr;
    }
    result = OpenResult::Opened;
    return std::make_unique<PosixOpenFile>(fd);
}

bool PosixFileStore::Replace(const std::string& path, std::string_view bytes, unsigned mode) {
    return WriteFileAtomically(path, bytes, static_cast<mode_t>(mode));
}

bool PosixFileStore::Remove(const std::string& path) {
    return RemoveFile(path);
}

void PosixFileStore::RemoveStaleTemporaries(const std::string& path) {
    // The qualified name picks the free function; unqualified, this method would call itself
    // without end.
    torvane::RemoveStaleTemporaries(path);
}

}  // namespace torvane
