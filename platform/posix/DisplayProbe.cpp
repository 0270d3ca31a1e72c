// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/DisplayProbe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace torvane {

namespace {

// Finds out which Qt platform can show windows by connecting to the display sockets themselves.
// ChooseDisplay works on the values gathered by CurrentDisplayEnvironment and leans on
// FindDisplayProblem twice: for the reason text, and, with a copy forced to xcb, for whether X
// answers. Nothing is cached, so one choice may connect to the same socket more than once. A
// variable that is unset and one that is empty look the same here.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Connects to a Unix socket; abstract names start with '@'.
bool CanConnect(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // The length is part of the name. An abstract name is exactly its bytes, so counting a closing
    // NUL would address a different socket; a filesystem path counts its NUL. Ten characters give
    // offset + 10 with '@' and offset + 11 without.
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    if (path[0] == '@')
        address.sun_path[0] = '\0';
    else
        ++length;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// ":N", ":N.S" and "unix:N" are local; anything else before the colon names a host.
bool LocalXDisplayReachable(const std::string& display, bool& isLocal) {
    const std::size_t colon = display.rfind(':');
    const std::string host = colon == std::string::npos ? display : display.substr(0, colon);
    isLocal = colon != std::string::npos && (host.empty() || host == "unix");
    if (!isLocal) return true;
    std::string number = display.substr(colon + 1);
    // Drops the screen: "unix:1.0" leaves "1" and so leads to /tmp/.X11-unix/X1.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return CanConnect("@" + socket) || CanConnect(socket);
}

bool WaylandReachable(const DisplayEnvironment& env) {
    if (env.waylandDisplay.empty()) return false;
    return CanConnect(env.waylandDisplay[0] == '/' ? env.waylandDisplay : env.runtimeDir + "/" + env.waylandDisplay);
}

}  // namespace

DisplayEnvironment CurrentDisplayEnvironment() {
    return {Env("QT_QPA_PLATFORM"), Env("WAYLAND_DISPLAY"), Env("DISPLAY"), Env("XDG_RUNTIME_DIR")};
}

DisplayChoice ChooseDisplay(const DisplayEnvironment& env, bool waylandPlugin) {
    if (!env.qpaPlatform.empty()) return {"", FindDisplayProblem(env)};
    if (WaylandReachable(env) && waylandPlugin) return {"wayland", ""};
    // With xcb set in the copy, FindDisplayProblem skips its Wayland shortcut, so an empty answer
    // speaks for X alone.
    DisplayEnvironment x = env;
    x.qpaPlatform = "xcb";
    if (!env.display.empty() && FindDisplayProblem(x).empty()) return {"xcb", ""};
    if (WaylandReachable(env))
        return {"", "the Wayland session needs Qt's Wayland plugin: install the package qt6-wayland"};
    return {"", FindDisplayProblem(env)};
}

std::string FindDisplayProblem(const DisplayEnvironment& env) {
    const std::string& qpa = env.qpaPlatform;
    if (!qpa.empty() && !StartsWith(qpa, "xcb") && !StartsWith(qpa, "wayland")) return "";
    if (!StartsWith(qpa, "xcb") && WaylandReachable(env)) return "";
    // When DISPLAY is set, its failure is the one reported, even if WAYLAND_DISPLAY is set too; a
    // platform starting with "wayland" skips X altogether.
    if (!env.display.empty() && !StartsWith(qpa, "wayland")) {
        bool isLocal = false;
        if (LocalXDisplayReachable(env.display, isLocal)) return "";
        return "cannot open display " + env.display;
    }
    if (!env.waylandDisplay.empty()) return "cannot reach Wayland display " + env.waylandDisplay;
    return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
}

}  // namespace torvane
