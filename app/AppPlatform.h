// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

#include "alertcommand/AlertCommands.h"
#include "app/EarlyStart.h"
#include "engine/AlertEngine.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileStore.h"
#include "platform/posix/PosixHostInfo.h"
#include "platform/posix/SystemClock.h"
#include "platform/qt/QtCallPoster.h"
#include "platform/qt/QtTimers.h"
#include "platform/qt/QtUdpSocket.h"
#include "settings/AutostartEntry.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsFile.h"

namespace torvane {

// The composition root of both modes: the adapters, the stored settings and the run's one
// engine on them (which owns the router values it reads from them).
class AppPlatform {
public:
    // language and box outlive the platform; box takes every warning of the run.
    AppPlatform(std::string executable, const LanguageTable& language, IMessageBox& box,
                const SettingsLocation& settingsAt);

    // The run's engine with the outputs of its mode, which outlive it; the caller keeps it
    // no longer than the platform.
    // gate: what becomes of each fresh notice on the desktop; none for the headless line.
    // awaitsSight: shown alerts wait to be seen (see EngineServices).
    std::unique_ptr<AlertEngine> BuildEngine(INotifier& notifier, ITrayIcon& tray, ISound& sound,
                                             INoticeGate* gate = nullptr, bool awaitsSight = true);
    // Starts engine on the stored settings; the bind result.
    SocketError StartEngine(AlertEngine& engine, int portOverride);
    // Takes the socket bound before the event loop existed, and says once when the router's
    // key is in a file that others can read.
    void TakeEarlyStart(EarlyStart& early);
    // While the intake is closed for a settings file that cannot be read: reads it again,
    // and when it can be read now, opens the intake on its values (the router's too).
    // Otherwise, or when the port cannot be bound, a warning says why. False while closed.
    bool ReopenIntake(AlertEngine& engine, int portOverride);
    // The warning of key, each "%s" in it the settings file's path.
    void WarnAboutSettings(const char* key) const;
    // Takes the command for each alert from the stored settings, at start and whenever they
    // are read again; a command refused is said once for each reason.
    void ReadCommandPlan();
    // The status of the intake, the archive and the commands.
    std::string StatusText(const AlertEngine& engine) const;

    const LanguageTable& language;
    std::string executable;
    IMessageBox& messageBox;
    PosixFileStore files;
    SettingsFile settingsFile;
    AutostartEntry autostart;
    SettingsStore settings;
    SystemClock clock;
    QtUdpSocket socket;
    QtTimers timers;
    QtCallPoster loop;
    PosixNetworkInterfaces interfaces;
    PosixCpuId cpu;
    // Built with the engine and following it; it outlives the children's thread, which
    // reports to it.
    std::unique_ptr<AlertCommands> commands;
    PosixChildProcesses children;

private:
    std::string m_commandRefusal;
    std::string m_unknownKinds;
};

}  // namespace torvane
