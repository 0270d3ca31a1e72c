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

// The Qt platform to start on, or why none.
struct DisplayChoice {
    std::string platform;  // for QT_QPA_PLATFORM; empty: leave Qt's own choice
    std::string problem;   // as FindDisplayProblem
};

// A platform the user set is kept. A Wayland display that answers is used through Qt's
// Wayland plugin when it is installed (waylandPlugin), else through XWayland when DISPLAY
// answers; without either the problem names the package to install. Qt itself would abort
// on a Wayland session without its plugin.
DisplayChoice ChooseDisplay(const DisplayEnvironment& env, bool waylandPlugin);

}  // namespace torvane
