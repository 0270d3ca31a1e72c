// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/XdgPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace torvane {

namespace {

// Never empty-handed: a HOME that is unset or relative gives way to the password database, and
// that to /tmp.
std::string Home() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/tmp";
}

// XDG variables count only when set to an absolute path.
std::string FromEnv(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] == '/') return value;
    return fallback;
}

}  // namespace

std::string ConfigHome() {
    return FromEnv("XDG_CONFIG_HOME", Home() + "/.config");
}

std::string DataHome() {
    return FromEnv("XDG_DATA_HOME", Home() + "/.local/share");
}

std::string StateHome() {
    return FromEnv("XDG_STATE_HOME", Home() + "/.local/state");
}

// Can be empty, as PrivateRuntimeDir can, so callers must test the result before adding a file
// name.
std::string RuntimeDir() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value != nullptr && value[0] == '/') return value;
    return PrivateRuntimeDir();
}

std::string PrivateRuntimeDir() {
    // A directory in a shared temp dir must be ours alone: not a link, owned by us, mode 0700.
    const std::string dir = FromEnv("TMPDIR", "/tmp") + "/torvane-alert-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    // The result of mkdir is not tested because the directory may exist from an earlier run; the
    // checks below decide. lstat looks at a link itself, not at its target, and any group or other
    // permission bit, as in 0750, leads to refusal.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return dir;
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace torvane
