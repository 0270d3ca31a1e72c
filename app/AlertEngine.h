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
    // Runs once per run, for the first signed line from a sender outside RouterAddresses.
    std::function<void(const std::string& address)> onForeignSender;
};

// What runs with or without windows: the intake, the notice composer and the history,
// with the settings values they read. The main window and the headless mode both hold one.
class AlertEngine : public TimeCheckSettings {
public:
    explicit AlertEngine(EngineServices services);

    // The WM_SYSLOG_ARRIVED handler: drains the queue unless a drain is already running.
    void OnSyslogArrived();
    // The answer to `torvane-alert status`: "name: value" lines.
    std::string StatusText() const;
    // One line for the tray tooltip and the settings window, in the table's encoding:
    // where it listens (or why not) and when the last alert came.
    std::string StatusLine() const;

    // The longest a drain keeps accepted alerts from the history file.
    static constexpr std::int64_t kHistoryCommitMs = 25;

    int m_bInQueueDrain = 0;
    int m_nPort = kDefaultPort;
    int m_nInterval = kDefaultInterval;
    HistoryLog m_historyLog;
    NoticeComposer m_composer;
    AlertReceiver m_receiver;

private:
    const LanguageTable& m_language;
    const IClock& m_clock;
};

// The status line from its parts; lastAlert empty for none yet.
std::string StatusLine(const LanguageTable& language, const ListenState& listen, const std::string& lastAlert);
// The local time of the last accepted notice as "%Y-%m-%d %H:%M:%S", or "" for none.
std::string LastAlertText(const IClock& clock, std::int64_t lastAlertUnix);

}  // namespace torvane
