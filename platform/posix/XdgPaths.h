// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Per-user places after the XDG Base Directory rules.
namespace torvane {

// $XDG_CONFIG_HOME, else ~/.config
std::string ConfigHome();
// $XDG_DATA_HOME, else ~/.local/share
std::string DataHome();
// $XDG_STATE_HOME, else ~/.local/state
std::string StateHome();
// $XDG_RUNTIME_DIR, else PrivateRuntimeDir().
std::string RuntimeDir();
// A private 0700 directory of this user under $TMPDIR or /tmp (created). Empty when no safe
// directory can be had.
std::string PrivateRuntimeDir();
// Absolute path of the running executable.
std::string ExecutablePath();

}  // namespace torvane
