// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// The environment that decides where windows go.
struct DisplayEnvironment {
    std::string qpaPlatform;     // QT_QPA_PLATFORM
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string display;         // DISPLAY
    std::string runtimeDir;      // XDG_RUNTIME_DIR
};

DisplayEnvironment CurrentDisplayEnvironment();

// Empty when windows can be shown; otherwise why not, as a short phrase for the user.
// A local X display or a Wayland socket is tried with a connect; a remote X display is
// trusted (a network probe could hang); Qt platforms that need no display always pass.
std::string FindDisplayProblem(const DisplayEnvironment& env);

}  // namespace torvane
