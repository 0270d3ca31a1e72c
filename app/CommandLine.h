// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace torvane {

// What the command line asks for. Parsing needs no application object, so it runs before
// anything that needs a display.
struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    // Help: the help text; Version: the version line; UsageError: the one-line error.
    std::string message;
    bool headless = false;
    // The first word that is not a switch is exactly "show".
    bool show = false;
    // The first word that is not a switch is exactly "status": print the running
    // instance's status and end.
    bool status = false;
    // --format=json: headless notices as JSON objects instead of text lines.
    bool json = false;
    // --port as given, checked by the caller against the panel's rule.
    std::optional<std::string> portText;
    // The first word that is not a switch is exactly "history": print the alert archive.
    bool history = false;
    // The first word that is not a switch is exactly "test-action": run the alert command
    // once with a sample alert.
    bool testAction = false;
    // The history command's options as given, checked by the caller.
    std::optional<std::string> since;
    std::optional<std::string> until;
    std::vector<std::string> kinds;  // each --kind, split at commas
    std::optional<std::string> search;
    std::optional<std::string> format;
};

CommandLine ParseCommandLine(int argc, char** argv);

// The process exit status of a command line that was refused (unknown option, bad value).
inline constexpr int kUsageExitStatus = 2;

}  // namespace torvane
