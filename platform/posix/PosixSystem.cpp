// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PosixSystem.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace torvane {

// True means that the program ran, not that it succeeded: an exit status of 1 still gives true.
bool PosixProcessRunner::RunAndWait(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the spawn call; the list must end
    // with a null pointer.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawnp reports a missing program only through the child's exit status 127.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

// The query itself never fails; it answers with all zeros.
std::optional<SystemVersion> PosixSystemVersion::Query() {
    return SystemVersion{0, 0, 0};
}

}  // namespace torvane
