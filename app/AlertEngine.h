// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "decoding/ReceiverState.h"
#include "decoding/TimeCheckSettings.h"
#include "history/HistoryLog.h"
#include "history/archive/ArchiveFeed.h"
#include "history/archive/ArchiveWriter.h"
#include "intake/AlertReceiver.h"
#include "notify/NoticeComposer.h"
#include "platform/FileStore.h"
#include "platform/HostInfo.h"
#include "platform/MessageBox.h"
#include "settings/HostFirewall.h"
#include "settings/RegistrySettings.h"
#include "settings/SettingValues.h"

namespace torvane {

// Where a bind warning is read, which decides the way out it names: the settings panel of
// the window, or --port on the next start.
enum class WarningPlace { Window, Headless };

// The language key of the warning for a failed bind, or nullptr for no failure.
const char* BindFailureKey(SocketError error, WarningPlace place);

// The values of the settings panel that the core reads. Its owner (the main window, or the
// headless run) hands it to the engine and outlives it.
struct AlertSettings {
    int m_nPort = kDefaultPort;
    int m_nInterval = kDefaultInterval;  // repeat threshold in seconds, 0 = none
    TimeCheckSettings m_timeCheck;
};

// What the engine works with, all owned elsewhere.
struct EngineServices {
    const LanguageTable& language;
    IUdpSocket& socket;
    IMessagePoster& poster;
    const IClock& clock;
    ITimers& timers;
    INotifier& notifier;
    ITrayIcon& tray;
    ISound& sound;
    IFileStore& files;
    const RouterValues& router;
    std::string historyPath;
    // Runs once per run, on the event loop, when the history file cannot be written.
    std::function<void()> onHistoryWriteFailure;
    // Runs when the history file is there but cannot be read at start.
    std::function<void()> onHistoryReadFailure;
    // Runs once per run, for the first signed line from a sender outside RouterAddresses.
    std::function<void(const std::string& address)> onForeignSender;
    // The alert archive; empty: none is kept.
    std::string archivePath;
    ArchiveRetention archiveRetention;
    // Runs once per run when the archive cannot be opened or written, with the reason.
    std::function<void(const std::string& reason)> onArchiveFailure;
    // Runs when a stored router list read has entries that are no IPv4 address, with the
    // warning text (in the table's encoding) that names them.
    std::function<void(const std::string& text)> onRouterPinErrors;
};

// What runs with or without windows: the intake, the notice composer and the history. The
// main window and the headless mode each own one.
class AlertEngine {
public:
    AlertEngine(EngineServices services, AlertSettings& settings);

    // The start-up steps of both modes: reads the stored port and interval (a port given
    // for this run only, when not 0, wins over the stored one) and the router addresses to
    // pin, computes the host identity, loads the history and opens the socket. Returns the
    // bind result.
    SocketError Start(const RegistrySettings& stored, INetworkInterfaces& interfaces, ICpuId& cpu,
                      int portOverride = 0);
    // Follows the stored settings again while running: interval, router addresses, notice
    // switches, and the port (unless one was given for this run), moving the socket only
    // when the port changed. Returns the result of that move; a failed one keeps listening
    // on the old port.
    SocketError Reload(const RegistrySettings& stored, int portOverride = 0);
    // The WM_SYSLOG_ARRIVED handler: one slice of the drain, its accepted alerts handed to
    // the history writer; while datagrams wait, the next slice is posted behind whatever else
    // the event loop has to do. Returns at once when nothing is queued.
    void OnSyslogArrived();
    // Pins to the routers of a RouterAddresses value as stored, at start and whenever the
    // setting is read again: the valid entries pin, the others are counted and named once
    // in a warning.
    void LoadRouterPin(const std::string& stored);
    // The answer to `torvane-alert status`: "name: value" lines.
    std::string StatusText() const;
    // The counters on one line, for the service manager's status.
    std::string ServiceStatusLine() const;
    // One line for the tray tooltip and the settings window, in the table's encoding:
    // where it listens (or why not) and when the last alert came.
    std::string StatusLine() const;

    // Hands the alerts accepted since the last call to the archive's writer thread, and says
    // the archive's first failure.
    void FlushArchive();
    // "today: N attacks, M blocks" in the table's encoding.
    std::string TodayLine() const;

    AlertSettings& m_settings;
    ReceiverState m_state;  // the receiver's switches, block flag, threat count, identity
    HistoryLog m_historyLog;
    NoticeComposer m_composer;
    ArchiveFeed m_archiveFeed;
    AlertReceiver m_receiver;
    std::unique_ptr<ArchiveWriter> m_archive;
    // What the host's firewall said at the last check of the listening port.
    FirewallState m_firewall;

private:
    void LoadSettings(const RegistrySettings& stored, int portOverride);

    const LanguageTable& m_language;
    const IClock& m_clock;
    const RouterValues& m_router;
    IMessagePoster& m_poster;
    std::string m_archivePath;
    ArchiveRetention m_archiveRetention;
    std::function<void(const std::string&)> m_onArchiveFailure;
    std::function<void(const std::string&)> m_onRouterPinErrors;
};

// Says "Archive_Fail_Msg" with the reason, once per call.
void WarnArchiveFailure(const LanguageTable& language, IMessageBox& box, const std::string& reason);

// The warning about a signed line from address, a sender outside the pin, naming the pinned
// routers; in the table's encoding.
std::string ForeignSenderText(const LanguageTable& language, const RouterPin& pin, const std::string& address);
// The warning about entries of the router list that are no IPv4 address.
std::string RouterPinErrorText(const LanguageTable& language, const RouterPin& pin,
                               const std::vector<std::string>& invalid);

// The status line from its parts; lastAlert empty for none yet.
std::string StatusLine(const LanguageTable& language, const ListenState& listen, const std::string& lastAlert);
// The local time of the last accepted notice as "%Y-%m-%d %H:%M:%S", or "" for none.
std::string LastAlertText(const IClock& clock, std::int64_t lastAlertUnix);

}  // namespace torvane
