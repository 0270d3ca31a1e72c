// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/ProgramTrust.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/DirectoryCheck.h"
#include "platform/posix/Files.h"

namespace torvane {

namespace {

// Judges by owner and permission bits whether other users could change a file, and finds programs
// by name along a search list. Both work on the path realpath gives, where an empty string means
// it did not resolve. FindProgram does not apply the ownership check itself.
std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return {};
    return buffer;
}

bool RunnableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool TrustedFile(const std::string& path) {
    const std::string real = Resolved(path);
    struct stat st {};
    if (real.empty() || ::stat(real.c_str(), &st) != 0) return false;
    const uid_t me = ::getuid();
    if (st.st_uid != me && st.st_uid != 0) return false;
    // Write permission for others always fails; group write passes only for the process's own
    // group, so 0664 can pass and 0666 cannot.
    if ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getgid())) return false;
    return UnsafeDirectory(DirectoryOf(real)).empty();
}

std::string FindProgram(const std::string& name, const std::string& search) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return RunnableFile(name) ? Resolved(name) : std::string();
    std::size_t start = 0;
    while (start <= search.size()) {
        // The last entry has no ':' after it, so npos becomes the size: "/bin:/usr/bin" gives ends
        // 4 and 13, and start 14 stops the loop.
        const std::size_t end = std::min(search.find(':', start), search.size());
        const std::string dir = search.substr(start, end - start);
        // An empty entry would mean the working directory: never searched.
        if (!dir.empty() && dir.front() == '/' && RunnableFile(dir + "/" + name)) return Resolved(dir + "/" + name);
        start = end + 1;
    }
    return {};
}

}  // namespace torvane
