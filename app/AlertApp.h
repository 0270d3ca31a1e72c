// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>

#include "app/EarlyStart.h"
#include "app/SingleInstance.h"
#include "lang/LanguageTable.h"

namespace torvane {

class AppPlatform;

// The name of the desktop entry: windows and notifications carry it so that desktops
// match them to the entry (icon, name, per-application rules).
inline constexpr char kAppId[] = "net.torvane.Alert";

// The application: the language table, the single-instance rule and the run with or without windows.
class AlertApp {
public:
    AlertApp();
    // Runs the program, with windows or (--headless) without; returns the process exit
    // code: 0, 1 when it cannot run (no display without --headless), 2 for a command line
    // it refuses.
    int Run(int argc, char** argv);

    LanguageTable m_language;
    bool m_hideAtStart = true;
    // --port for this run only; 0 when the stored port is used.
    int m_portOverride = 0;
    // --format=json: headless notices as JSON objects.
    bool m_jsonNotices = false;

private:
    struct Arguments {
        int& argc;
        char** argv;
        bool headless;
    };
    // Looks at the settings, binds and drops the capabilities (see EarlyStart); the exit
    // status when the start ends there.
    std::optional<int> StartIntake(EarlyStart& early, const SettingsLocation& settingsAt, bool headless);
    // The Qt application of the mode, the platform on the early start, and the run.
    int RunApplication(const Arguments& arguments, SingleInstance& instance, EarlyStart& early,
                       const SettingsLocation& settingsAt);
    int RunWindow(SingleInstance& instance, AppPlatform& platform);
    // The same receiver, parser, notices, history and answers without any window, tray or
    // sound: each notice is one line on standard output, warnings go to standard error.
    int RunHeadless(SingleInstance& instance, AppPlatform& platform);
    // `torvane-alert status`: prints the running instance's status; 1 when none runs.
    int RunStatus(int argc, char** argv);
    // `torvane-alert history`: prints the alert archive; 1 when it cannot be read, 2 for
    // options it refuses.
    int RunHistory(const struct CommandLine& line);
};

// Where the program's WAV files are: share/torvane-alert/sounds beside an installed
// binary, or the sounds folder next to a built one.
std::string SoundDirectory();
// $XDG_STATE_HOME/torvane-alert/Nimbrel_HistoryLog.txt
std::string HistoryPath();
// Moves a history file left in $XDG_DATA_HOME/torvane-alert by an earlier release to
// HistoryPath(), once; a file already there wins and the old one stays untouched.
void MoveOldHistory();
// $XDG_STATE_HOME/torvane-alert/archive/alerts.sqlite3
std::string ArchivePath();

}  // namespace torvane
