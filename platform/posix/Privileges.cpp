// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/Privileges.h"

#include <linux/capability.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace torvane {

namespace {

struct CapabilitySets {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool ReadCapabilities(CapabilitySets& sets) {
    return ::syscall(SYS_capget, &sets.header, sets.data) == 0;
}

}  // namespace

bool StartedWithMoreRights() {
    return ::getauxval(AT_SECURE) != 0;
}

const std::vector<std::string>& PluginVariables() {
    // The platform, its theme, style, input method, Wayland and xcb integrations are all
    // plugins found by name or path; GTK and GIO load modules of their own for the theme.
    static const std::vector<std::string> kNames = {
        "QT_PLUGIN_PATH",
        "QT_QPA_PLATFORM_PLUGIN_PATH",
        "QT_QPA_PLATFORM",
        "QT_QPA_PLATFORMTHEME",
        "QT_QPA_GENERIC_PLUGINS",
        "QT_QPA_EGLFS_INTEGRATION",
        "QT_STYLE_OVERRIDE",
        "QT_IM_MODULE",
        "QT_XCB_GL_INTEGRATION",
        "QT_WAYLAND_SHELL_INTEGRATION",
        "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION",
        "QT_WAYLAND_DECORATION",
        "QT_DEBUG_PLUGINS",
        "QT_CONF_PATH",
        "QML_IMPORT_PATH",
        "QML2_IMPORT_PATH",
        "GTK_MODULES",
        "GTK3_MODULES",
        "GTK_PATH",
        "GTK_IM_MODULE",
        "GIO_EXTRA_MODULES",
        "GIO_MODULE_DIR",
    };
    return kNames;
}

std::vector<std::string> ClearPluginVariables() {
    std::vector<std::string> cleared;
    for (const std::string& name : PluginVariables()) {
        if (std::getenv(name.c_str()) == nullptr) continue;
        ::unsetenv(name.c_str());
        cleared.push_back(name);
    }
    return cleared;
}

bool MayBindLowPorts() {
    CapabilitySets sets;
    if (!ReadCapabilities(sets)) return false;
    return (sets.data[CAP_NET_BIND_SERVICE / 32].effective & (1u << (CAP_NET_BIND_SERVICE % 32))) != 0;
}

bool DropCapabilities(std::string& reason) {
    // Before the sets go: a later execve must not gain what a file capability would grant.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        reason = std::string("no_new_privs: ") + std::strerror(errno);
        return false;
    }
    // Kernels before 4.3 have no ambient set, and so nothing to clear.
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
        reason = std::string("ambient capabilities: ") + std::strerror(errno);
        return false;
    }
    CapabilitySets none;
    // A system call filter may refuse capset to a process that has nothing to give up.
    if (::syscall(SYS_capset, &none.header, none.data) != 0 && !HoldsNoCapability()) {
        reason = std::string("capset: ") + std::strerror(errno);
        return false;
    }
    if (!HoldsNoCapability()) {
        reason = "a capability is still held";
        return false;
    }
    return true;
}

bool HoldsNoCapability() {
    CapabilitySets sets;
    if (!ReadCapabilities(sets)) return false;
    for (const auto& word : sets.data)
        if (word.permitted != 0 || word.effective != 0 || word.inheritable != 0) return false;
    // Past the kernel's last capability the question is refused (EINVAL): not set.
    for (unsigned long cap = 0; cap < 64; ++cap)
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0) == 1) return false;
    return true;
}

}  // namespace torvane
