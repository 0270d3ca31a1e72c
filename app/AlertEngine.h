// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>

#include "AlertReceiver.h"
#include "HistoryLog.h"
#include "NoticeComposer.h"
#include "RegistrySettings.h"

namespace torvane {

// Where a bind warning is read, which decides the way out it names: the settings panel of
// the window, or --port on the next start.
enum class WarningPlace { Window, Headless };

// The language key of the warning for a failed bind, or nullptr for no failure.
const char* BindFailureKey(SocketError error, WarningPlace place);

struct EngineServices {
    const LanguageTable& language;
    IUdpSocket& socket;
    IMessagePoster& poster;
    IMessagePump& pump;
    const IClock& clock;
    ITimers& timers;
    INotifier& notifier;
    ITrayIcon& tray;
    ISound& sound;
    const RouterValues& router;
    std::string historyPath;
    // Runs once per run when the history file cannot be written.
    std::function<void()> onHistoryWriteFailure;
    // Runs when the history file is there but cannot be read at start.
    std::function<void()> onHistoryReadFailure;
};

// What runs with or without windows: the intake, the notice composer and the history,
// with the settings values they read. The main window and the headless mode both hold one.
class AlertEngine : public TimeCheckSettings {
public:
    explicit AlertEngine(EngineServices services);

    // The WM_SYSLOG_ARRIVED handler: drains the queue unless a drain is already running.
    void OnSyslogArrived();

    int m_bInQueueDrain = 0;
    int m_nPort = kDefaultPort;
    int m_nInterval = kDefaultInterval;
    HistoryLog m_historyLog;
    NoticeComposer m_composer;
    AlertReceiver m_receiver;
};

}  // namespace torvane
