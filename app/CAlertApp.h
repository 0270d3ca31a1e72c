#pragma once
#include <string>

#include "app/SingleInstance.h"
#include "lang/LanguageTable.h"

namespace torvane {

// The application: the language table, the single-instance rule and the main window's run.
class CAlertApp {
public:
    CAlertApp();
    // Runs the program, with windows or (--headless) without; returns the process exit code.
    int Run(int argc, char** argv);

    LanguageTable m_language;
    int m_bHideAtStart = 1;

private:
    struct Platform;
    int RunWindow(SingleInstance& instance, Platform& platform);
    // The same receiver, parser, notices, history and answers without any window, tray or
    // sound: each notice is one line on standard output, warnings go to standard error.
    int RunHeadless(SingleInstance& instance, Platform& platform);
};

// Where the program's WAV files are: share/torvane-alert/sounds beside an installed
// binary, or the sounds folder next to a built one.
std::string SoundDirectory();
// $XDG_DATA_HOME/torvane-alert/Nimbrel_HistoryLog.txt
std::string HistoryPath();

}  // namespace torvane
