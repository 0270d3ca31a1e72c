// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/Files.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {

// A short write leaves a tail that the loop sends next: of 10 bytes with 4 taken, the other 6
// follow. A count of 0 ends it as a failure, since retrying without progress could spin for good.
// On false, part of the bytes may already be in fd.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// WriteFileAtomically builds its names from these two and RemoveStaleTemporaries recognises them
// by the same two, so they must change together.
constexpr char kTempMark[] = ".tmp-";
constexpr std::size_t kTempRandom = 6;  // mkostemp's XXXXXX

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// "a/b" gives "a", "b" gives "." and "/b" gives "/". Both "/" and "." give themselves, which is
// where a climb through the parents has to end.
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool MakeDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::string parent = DirectoryOf(path);
    // The comparison stops the recursion at "/" or ".", which are their own parents.
    if (parent != path && !MakeDirectories(parent, mode)) return false;
    // EEXIST counts as success: another process may have made the directory since the stat, or the
    // parent step did, as for "a/b/", whose parent is "a/b".
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

// O_NONBLOCK serves only the open and is cleared again, so the caller gets a blocking descriptor,
// which it must close.
int OpenRegularFile(const std::string& path, bool writable, mode_t mode) {
    const int flags = writable ? O_RDWR | O_CREAT | O_APPEND : O_RDONLY;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    // O_NOFOLLOW: a link planted in our place never takes an append to another file.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        if (errno == ELOOP) errno = EINVAL;
        return -1;
    }
    struct stat st {};
    // The check is on the descriptor, not the path, so it concerns the very file that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    FileRead result;
    const int fd = OpenRegularFile(path, false);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is a plain file, so nothing can exist below it.
        result.status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
        return result;
    }
    result.status = ReadStatus::Read;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The error test comes first, as the cast would turn -1 into a huge size. With maxBytes
        // 10000, reads of 8192 and 1808 bytes still pass; one byte more is refused before it is
        // stored.
        if (n < 0 || result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            result.status = ReadStatus::Unreadable;
            result.bytes.clear();
            break;
        }
        if (n == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    FileRead read = ReadRegularFile(path, maxBytes);
    if (read.status != ReadStatus::Read) return std::nullopt;
    return std::move(read.bytes);
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::string dir = DirectoryOf(path);
    const std::string prefix = BaseName(path) + kTempMark;
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // For "history" the prefix "history.tmp-" has 12 characters, so only names of 18 match;
        // "history.tmp-old" with 15 stays.
        if (name.size() != prefix.size() + kTempRandom || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string full = dir + "/" + name;
        struct stat st {};
        // Only our own plain files; a link or directory of that name is left alone.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) ::unlink(full.c_str());
    }
    ::closedir(listing);
}

// Makes a new name in dir survive a crash, which syncing the file alone need not do. Failure is
// ignored: the file is already in place.
static void SyncDirectory(const std::string& dir) {
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    const std::string dir = DirectoryOf(path);
    if (!MakeDirectories(dir)) return false;
    // Beside path, so that the rename stays within one filesystem.
    std::string temp = path + kTempMark + std::string(kTempRandom, 'X');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents. fchmod sets the exact mode, whatever the umask.
    const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    SyncDirectory(dir);
    return true;
}

// Follows links, so a dangling one counts as absent, as does a path that stat may not reach; a
// directory counts as present.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool MoveFileOnce(const std::string& from, const std::string& to) {
    if (FileExists(to) || !FileExists(from)) return false;
    if (!MakeDirectories(DirectoryOf(to))) return false;
    // link() never replaces a file that appeared meanwhile; it fails across filesystems.
    if (::link(from.c_str(), to.c_str()) == 0) {
        // The new name is made durable before the old one goes.
        SyncDirectory(DirectoryOf(to));
        ::unlink(from.c_str());
        return true;
    }
    // Only these errors, where a hard link cannot be made here, lead to the copy; EEXIST, a target
    // that appeared meanwhile, ends the move.
    if (errno != EXDEV && errno != EPERM && errno != EMLINK) return false;
    // Across filesystems: a synced copy put in place before the original goes.
    const FileRead read = ReadRegularFile(from, std::size_t{64} << 20);
    if (read.status != ReadStatus::Read) return false;
    struct stat st {};
    const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0600;
    // Looked at again because the rename, unlike link(), would replace an existing target.
    if (FileExists(to) || !WriteFileAtomically(to, read.bytes, mode)) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace torvane
