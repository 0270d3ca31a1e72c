// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/DirectoryCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/Files.h"

namespace torvane {

std::string UnsafeDirectory(const std::string& dir) {
    const uid_t me = ::getuid();
    // The entry below the directory looked at is ours or root's: a sticky parent keeps it.
    bool entryKept = false;
    for (std::string path = dir;; path = DirectoryOf(path)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            if (st.st_uid != me && st.st_uid != 0) return path + " belongs to another user";
            const bool othersWrite =
                (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getgid());
            if (othersWrite && !((st.st_mode & S_ISVTX) != 0 && entryKept))
                return path + " can be written by other users";
            entryKept = true;
        } else {
            entryKept = false;
        }
        if (path == "/" || path == ".") return {};
    }
}

}  // namespace torvane
