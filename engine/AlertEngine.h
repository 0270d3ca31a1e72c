// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/LineGate.h"
#include "history/HistoryLog.h"
#include "history/archive/ArchiveFeed.h"
#include "history/archive/ArchiveWriter.h"
#include "intake/HostIdentity.h"
#include "intake/Intake.h"
#include "notify/NoticeComposer.h"
#include "platform/FileStore.h"
#include "platform/HostInfo.h"
#include "platform/MessageBox.h"
#include "firewall/HostFirewall.h"
#include "settings/SettingsStore.h"

namespace torvane {

// Where a bind warning is read, which decides the way out it names: the settings panel of
// the window, or --port on the next start.
enum class WarningPlace { Window, Headless };

// The language key of the warning for a failed bind, or nullptr for no failure.
const char* BindFailureKey(SocketError error, WarningPlace place);

// What the engine works with, all owned elsewhere.
struct EngineServices {
    const LanguageTable& language;
    IUdpSocket& socket;
    ICallPoster& poster;
    const IClock& clock;
    ITimers& timers;
    INotifier& notifier;
    ITrayIcon& tray;
    ISound& sound;
    IFileStore& files;
    // Where every warning of the engine goes: the history file that cannot be read or
    // written, the foreign sender, the archive, the router list. Each once where it says so.
    IMessageBox& warnings;
    std::string historyPath;
    // The alert archive; empty: none is kept.
    std::string archivePath;
    ArchiveRetention archiveRetention;
    // What becomes of each fresh notice on the desktop (incidents, quiet); none: every notice
    // is presented, as the headless line needs.
    INoticeGate* noticeGate = nullptr;
    // Whether an alert whose notice was shown waits in the archive to be seen (clicked, or
    // shown by History); false where nobody is there to see it (the headless line).
    bool awaitsSight = true;
};

// What runs with or without windows: the intake, the notice composer, the history and the
// archive. The program builds one, for either mode; views reach it through these methods.
class AlertEngine {
public:
    explicit AlertEngine(EngineServices services);
    // Ends the intake's thread, then judges what it handed on, so no alert read is lost.
    ~AlertEngine();
    AlertEngine(const AlertEngine&) = delete;
    AlertEngine& operator=(const AlertEngine&) = delete;

    // The start-up steps of both modes: reads the stored settings (a port given for this run
    // only, when not 0, wins over the stored one) and the router values, pins the router
    // addresses, computes the host identity, loads the history and opens the socket. Returns
    // the bind result. A settings file that exists but cannot be read keeps the intake closed
    // (IntakeClosed): it may hold the router's key and addresses.
    SocketError Start(const SettingsStore& stored, INetworkInterfaces& interfaces, ICpuId& cpu, int portOverride = 0);
    // Follows the stored settings and router values again while running, and the port (unless
    // one was given for this run), moving the socket only when the port changed. Returns the
    // result of that move; a failed one keeps listening on the old port. A closed intake
    // opens; a settings file that cannot be read changes nothing (see SettingsStore::Unreadable).
    SocketError Reload(const SettingsStore& stored, int portOverride = 0);
    // One slice of the drain, its accepted alerts handed to the history writer; while
    // datagrams wait, the next slice is posted behind whatever else the event loop has to
    // do. Returns at once when nothing is queued.
    void OnSyslogArrived();
    // Runs drained after each slice of the drain, and when the archive's opening is known,
    // after those that came before it: the settings window's status line, the service's
    // status. Returns the number StopFollowingDrains takes.
    int FollowDrains(std::function<void()> drained);
    void StopFollowingDrains(int follower);
    // Hands each line and what became of it to follower, in arrival order, after the history
    // and the archive; follower outlives the engine.
    void FollowOutcomes(ILineOutcomes& follower) { m_outcomes.followers.push_back(&follower); }

    // The settings as the engine runs with them, which the panel shows: the stored ones
    // unless the panel or a port for this run changed them.
    const Settings& Panel() const { return m_settings; }
    // Takes the panel's settings. The socket moves when the port changed, and is tried again
    // when it is not open; reopened says so, bind is that attempt's result.
    struct PanelApplied {
        bool reopened = false;
        SocketError bind = SocketError::None;
    };
    PanelApplied ApplyPanel(const Settings& settings);
    // The time-check box acts at once, before the panel is applied.
    void SetTimeCheck(bool on);
    const TimeCheckSettings& TimeCheck() const { return m_settings.timeCheck; }
    // The panel's sound switch; it is not stored and lasts until the program ends.
    bool SoundOn() const { return m_soundOn; }
    void SetSoundOn(bool on) { m_soundOn = on; }
    // Opens the socket on port, as set; the result of the bind. While the intake is closed
    // the port is only noted.
    SocketError ListenOn(int port);
    // Whether the intake stays closed because the settings file cannot be read; the path of
    // that file.
    bool IntakeClosed() const { return !m_closedFor.empty(); }
    const std::string& ClosedFor() const { return m_closedFor; }
    // Pins to the routers of a RouterAddresses value as stored, at start and whenever the
    // setting is read again: the valid entries pin, the others are counted and named once
    // in a warning.
    void SetRouterPin(const std::string& stored);
    const RouterPin& Pin() const { return m_pin; }
    // The key, vector and suffixes the intake signs and checks with; the engine owns them.
    const RouterValues& Router() const { return m_router; }
    // Values of their form (CheckRouterValue), in effect from the next line on: its token is
    // checked, and an answer made, with them.
    void SetRouterValues(const RouterValues& values);
    // The routers the host firewall is to let in: the valid pinned addresses, else the sender
    // of the last line with a good token; empty while neither is known.
    std::vector<std::string> RouterAddresses() const;

    // A left click on the tray icon or the notification: the last notice comes back
    // unless recall is barred.
    void RecallFromTray();

    // The alerts muted for a while; their notices are not shown.
    NoticeMutes& Mutes() { return m_mutes; }
    // Archived alerts whose notice nobody has seen yet, as the archive last counted them; 0
    // while it opens and when none is kept.
    std::int64_t Unseen() const { return m_unseen; }
    // Runs on the event loop whenever Unseen() changes, after the tray was asked for
    // attention while any wait (and for none after).
    void OnUnseenChanged(std::function<void()> changed) { m_unseenChanged = std::move(changed); }
    // The notice of this alert was clicked: its newest unseen row is seen.
    void MarkSeen(const AlertRecord& alert);
    // History showed these rows (archive ids).
    void MarkSeen(const std::vector<std::int64_t>& ids);
    // Every archived alert, and those still on their way to the archive, is seen.
    void MarkAllSeen();

    // What decides the fate of each line: its block window and threat count.
    const LineGate& Gate() const { return m_gate; }
    // The identity texts the answers tell.
    const HostIdentity& Identity() const { return m_identity; }
    // Every count of the intake, from their owners: the intake (socket, screen, answers) and the gate.
    IntakeCounters Counters() const;
    // Datagrams read and lines passed on, not yet judged.
    std::size_t PendingDatagrams() const;
    const ListenState& Listening() const;

    // The accepted alerts as the history window reads them.
    const HistoryLog& History() const { return m_historyLog; }
    // Waits until the history writer has written every queued alert.
    void FlushHistory();
    // Whether the alert archive is kept: false while its writer's thread still opens it (the
    // status line then names no day's counts, which would be short of what it holds), and
    // when it could not be opened.
    bool ArchiveKept() const { return m_archiveOpen; }
    // Hands the alerts accepted since the last call to the archive's writer thread, and says
    // the archive's first failure.
    void FlushArchive();
    // FlushArchive, then waits until the writer thread has written it.
    void SyncArchive();
    // Before Start: the ids the archive gives the rows of shown lines go to written, on the
    // archive's thread (see ArchiveWriter), each by the tag LastArchiveTag named just after
    // the line's outcome was handed on.
    void FollowArchiveIds(std::function<void(const ArchiveRowIds&)> written);
    // The tag of the archive row the outcome handed on last made; 0 for none, or when no
    // archive is kept.
    std::uint64_t LastArchiveTag() const { return m_archiveIds ? m_archiveFeed.LastTag() : 0; }

    // The answer to `torvane-alert status`: "name: value" lines.
    std::string StatusText() const;
    // The counters on one line, for the service manager's status.
    std::string ServiceStatusLine() const;
    // One line for the tray tooltip and the settings window:
    // where it listens (or why not) and when the last alert came.
    std::string StatusLine() const;
    // "today: N attacks, M blocks".
    std::string TodayLine() const;
    // What the host's firewall does with the listening port, as last checked; the status
    // says it.
    void SetFirewall(FirewallState state) { m_firewall = std::move(state); }
    const FirewallState& Firewall() const { return m_firewall; }

private:
    // Runs with settings (port: portOverride when not 0) and the stored router values.
    void TakeSettings(Settings settings, const SettingsStore& stored, int portOverride);
    // Starts the archive's writer, which opens the database on its own thread.
    void OpenArchive();
    // On the event loop: what the writer's thread found when it opened the archive.
    void TakeArchiveOpening(const ArchiveOpening& opening);
    void TakeUnseen(std::int64_t unseen);
    // Hands a seen mark to the archive behind the rows before it.
    void PushSeenMark(ArchiveRow mark);
    void TellDrainFollowers();
    // The notice gate's settings from the engine's.
    void ConfigureNoticeGate();
    // Hands the intake what it checks lines and makes answers with, as they are now.
    void PushRules();
    void Warn(const char* key);
    void WarnText(const std::string& text);

    const LanguageTable& m_language;
    const IClock& m_clock;
    ITrayIcon& m_tray;
    RouterValues m_router;
    // What the host identity is computed from, kept for a change of the CPU tail.
    std::optional<std::vector<NetworkAdapter>> m_adapters;
    std::uint32_t m_cpuEdx = 0;
    ICallPoster& m_poster;
    IMessageBox& m_warnings;
    std::vector<std::pair<int, std::function<void()>>> m_drainFollowers;
    int m_lastFollower = 0;
    Settings m_settings;
    bool m_soundOn = true;
    HistoryLog m_historyLog;
    INoticeGate* m_noticeGate;
    NoticeMutes m_mutes;
    NoticeComposer m_composer;
    ArchiveFeed m_archiveFeed;
    // The one fan-out of outcomes: the history and the archive first, then whoever follows.
    struct OutcomeFanOut : ILineOutcomes {
        std::vector<ILineOutcomes*> followers;
        void Take(const LineOutcome& outcome) override {
            for (ILineOutcomes* follower : followers)
                follower->Take(outcome);
        }
    } m_outcomes;
    RouterPin m_pin;
    HostIdentity m_identity;
    std::vector<Ipv4Subnet> m_subnets;
    JudgedSoFar m_judged;
    LineGate m_gate;
    Intake m_intake;  // after the gate, which judges what it passes on
    std::unique_ptr<ArchiveWriter> m_archive;
    bool m_archiveOpen = false;
    std::int64_t m_unseen = 0;
    std::function<void()> m_unseenChanged;
    // Expires with the engine: a call posted from the archive's thread that outlives it does
    // nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
    // What the host's firewall said at the last check of the listening port.
    FirewallState m_firewall;
    std::string m_archivePath;
    std::function<void(const ArchiveRowIds&)> m_archiveIds;
    ArchiveRetention m_archiveRetention;
    std::string m_closedFor;
};

// Says "Archive_Fail_Msg" with the reason, once per call.
void WarnArchiveFailure(const LanguageTable& language, IMessageBox& box, const std::string& reason);

// The warning about a signed line from address, a sender outside the pin, naming the pinned
// routers.
std::string ForeignSenderText(const LanguageTable& language, const RouterPin& pin, const std::string& address);
// The warning about entries of the router list that are no IPv4 address.
std::string RouterPinErrorText(const LanguageTable& language, const RouterPin& pin,
                               const std::vector<std::string>& invalid);

// The warning about router values in the settings file that are not of their form; names
// them, never their text.
std::string MalformedRouterValuesText(const LanguageTable& language, const std::vector<std::string>& names);
// The text of a settings warning (key), each "%s" in it the settings file's path.
std::string SettingsWarningText(const LanguageTable& language, const char* key, const std::string& path);

// The status line from its parts; lastAlert empty for none yet.
std::string StatusLine(const LanguageTable& language, const ListenState& listen, const std::string& lastAlert);
// The local time of the last accepted notice as "%Y-%m-%d %H:%M:%S", or "" for none.
std::string LastAlertText(const IClock& clock, std::int64_t lastAlertUnix);

}  // namespace torvane
