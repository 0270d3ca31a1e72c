/*
 * Reads a byte range of a file directly with pread and hands replacing, appending, removing and
 * existence tests to shared helper functions. Each call names its file by path and keeps no
 * descriptor or other state afterwards.
 */
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/Files.h"

namespace torvane {

std::optional<std::string> PosixFiles::Read(const std::string& path, std::uint64_t offset, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out(maxBytes, '\0');
    std::size_t got = 0;
    while (got < maxBytes) {
        // pread may deliver less than asked, so each pass continues behind the bytes already held:
        // after 100 of 300 bytes it asks for 200 at offset + 100.
        const ssize_t n = ::pread(fd, out.data() + got, maxBytes - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // End of file is no error; the caller gets a shorter, possibly empty, string.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

bool PosixFiles::Replace(const std::string& path, std::string_view bytes, unsigned mode) {
    return WriteFileAtomically(path, bytes, static_cast<mode_t>(mode));
}

bool PosixFiles::Append(const std::string& path, std::string_view bytes, unsigned mode) {
    return AppendFile(path, bytes, static_cast<mode_t>(mode));
}

bool PosixFiles::Remove(const std::string& path) {
    return RemoveFile(path);
}

bool PosixFiles::Exists(const std::string& path) {
    return FileExists(path);
}

}  // namespace torvane
