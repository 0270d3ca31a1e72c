// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/ServiceManager.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace torvane {

bool NotifyServiceManager(const std::string& state) {
    const char* name = std::getenv("NOTIFY_SOCKET");
    // An empty variable counts as unset.
    if (name == nullptr || name[0] == '\0') return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(name);
    // Strictly shorter than sun_path, so a path keeps a terminating zero from the cleared
    // structure.
    if (length >= sizeof addr.sun_path || (name[0] != '/' && name[0] != '@')) return false;
    std::memcpy(addr.sun_path, name, length);
    // The kernel marks an abstract name by a leading zero byte, for which '@' stands in the
    // variable.
    if (name[0] == '@') addr.sun_path[0] = '\0';
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Counts just the bytes of the name, because trailing zeros would be part of an abstract name:
    // "@abc" adds 4 to the offset.
    const auto addrLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    const ssize_t sent =
        ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr), addrLength);
    ::close(fd);
    return sent == static_cast<ssize_t>(state.size());
}

bool StderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (stream == nullptr) return false;
    unsigned long long device = 0, inode = 0;
    // Catches anything behind the inode: "8:123x" converts three items, not two, and is refused.
    char end = 0;
    // "DEVICE:INODE", both decimal.
    if (std::sscanf(stream, "%llu:%llu%c", &device, &inode, &end) != 2) return false;
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0) return false;
    // Both numbers must match, since inodes are unique only within one device.
    return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

}  // namespace torvane
