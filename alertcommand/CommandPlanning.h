// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>

#include "alertcommand/AlertCommands.h"
#include "lang/LanguageTable.h"
#include "settings/Settings.h"

namespace torvane {

// What the file system says about the command's files, asked by the platform.
struct CommandFiles {
    // Whether the settings file belongs to this user (or root) and no one else may write it.
    std::function<bool()> settingsTrusted;
    // The absolute path of a program as named (searched in PATH without a '/'), "" for none.
    std::function<std::string(const std::string&)> findProgram;
    // Whether that file and each directory above it belong to this user (or root) and no one
    // else may write them.
    std::function<bool(const std::string&)> programTrusted;
};

struct PlanMade {
    CommandPlan plan;     // no words when no command runs
    std::string refusal;  // why a command that was set does not run; "" when it does or none was set
    // The names in AlertCommandKinds that are no kind, said as a warning; "" for none.
    std::string unknownKinds;
};

// The plan of the settings: AlertCommand split (see SplitExec) with its program found and
// trusted, the kinds, the seconds and the per-incident switch. A command from a settings file
// that others may write, or naming a program they may write, is refused with the reason.
PlanMade MakeCommandPlan(const LanguageTable& language, const Settings& settings, const CommandFiles& files);

}  // namespace torvane
