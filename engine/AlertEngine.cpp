// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/AlertEngine.h"

#include "router/RouterPin.h"
#include "router/RouterProtocol.h"
#include "text/TextCut.h"

namespace torvane {

// Joins the syslog intake, the judging gate, the notice composer, the history log and the archive,
// and words their state as warnings and status texts. Arriving datagrams are judged in slices; the
// outcomes reach the history log and the archive feed as followers, and the feed's rows go on to
// the archive writer after each slice. Router values, pin, time check and host identity are kept
// as members and reach the intake through PushRules after every change. Start reads the host's
// data, then the settings, then opens the archive and last the port. What the archive writer
// reports comes back through the poster.
const char* BindFailureKey(SocketError error, WarningPlace place) {
    const bool window = place == WarningPlace::Window;
    switch (error) {
        case SocketError::AddressInUse:
            return window ? "Port_Msg" : "Port_Headless_Msg";
        case SocketError::AccessDenied:
            return window ? "Port_Denied_Msg" : "Port_Denied_Headless_Msg";
        case SocketError::NeedsRestart:
            return "Port_Restart_Msg";
        case SocketError::Other:
            return window ? "Port_Fail_Msg" : "Port_Fail_Headless_Msg";
        // There is no default label, so compilers can point out an enumerator added later. None
        // ends in nullptr, which the caller must test for before looking up a text.
        case SocketError::None:
            break;
    }
    return nullptr;
}

AlertEngine::AlertEngine(EngineServices s)
    : m_language(s.language),
      m_clock(s.clock),
      m_tray(s.tray),
      m_poster(s.poster),
      m_warnings(s.warnings),
      m_historyLog(
          std::move(s.historyPath), [this] { Warn("History_Write_Msg"); }, [this] { Warn("Fail_to_readfile"); },
          s.files, &s.poster),
      m_noticeGate(s.noticeGate),
      m_mutes(s.clock),
      m_composer({.language = s.language,
                  .soundOn = m_soundOn,
                  .notifier = s.notifier,
                  .tray = s.tray,
                  .sound = s.sound,
                  .gate = s.noticeGate,
                  .mutes = &m_mutes}),
      m_archiveFeed(s.clock, s.awaitsSight ? std::function<bool(const LineOutcome&)>([](const LineOutcome& outcome) {
                        // Passes an outcome that produced a notice which was not muted. Without
                        // awaitsSight the feed gets nullptr in place of this test.
                        return outcome.notice && !outcome.notice->muted;
                    })
                                           : nullptr),
      m_gate({.interval = m_settings.interval,
              .clock = s.clock,
              .timers = s.timers,
              .notices = m_composer,
              .outcomes = m_outcomes,
              .judged = m_judged,
              .alertNotices = m_settings.alertNotices,
              .blockNotices = m_settings.blockNotices}),
      m_intake({.socket = s.socket, .poster = s.poster, .clock = s.clock}, m_gate, m_judged),
      m_archivePath(std::move(s.archivePath)),
      m_archiveRetention(s.archiveRetention) {
    // The followers are held by address, so both must stay in place as long as m_outcomes can
    // report to them.
    m_outcomes.followers.push_back(&m_historyLog);
    m_outcomes.followers.push_back(&m_archiveFeed);
    m_intake.SetArrivalCall([this] { OnSyslogArrived(); });
    // With no valid address pinned, the list's own warning has said that every line is ignored.
    m_intake.SetForeignSenderWarning([this](const std::string& address) {
        if (!PinnedAddressesText(m_pin).empty()) WarnText(ForeignSenderText(m_language, m_pin, address));
    });
    // Gives the intake a first set of rules from the members' initial values; Start pushes again
    // once the stored settings are read.
    PushRules();
}

// Stops the intake first, then judges what is still pending, slice by slice and inside one history
// group. The last flush hands the resulting rows to the archive writer while the engine's parts
// still exist.
AlertEngine::~AlertEngine() {
    m_intake.Stop();
    m_historyLog.BeginGroup();
    while (m_intake.JudgeSlice()) {
    }
    m_historyLog.EndGroup();
    FlushArchive();
}

// Sends the full set of rules and not just the changed one, so a caller only has to update its
// member first. Any new code that alters one of these members must call this afterwards, as the
// setters here do.
void AlertEngine::PushRules() {
    m_intake.SetRules({.router = m_router,
                       .timeCheck = m_settings.timeCheck,
                       .pin = m_pin,
                       .blockNotices = m_settings.blockNotices,
                       .identity = m_identity,
                       .ownSubnets = m_subnets});
}

void AlertEngine::Warn(const char* key) {
    m_language.ShowMessage(m_warnings, "Warn_Title", key, "Warn_Title", "");
}

void AlertEngine::WarnText(const std::string& text) {
    m_warnings.Show(m_language.GetText("Warn_Title"), text, MessageIcon::Exclamation);
}

SocketError AlertEngine::Start(const SettingsStore& stored, INetworkInterfaces& interfaces, ICpuId& cpu,
                               int portOverride) {
    // Adapters and CPU word are read before the settings because TakeSettings ends up in
    // SetRouterValues, which computes the host identity from both.
    m_adapters = interfaces.ListAdapters();
    m_cpuEdx = cpu.FeatureWordEdx();
    // The path is kept so that StatusLine can name the unreadable file while the intake is closed.
    if (stored.Unreadable()) m_closedFor = stored.Path();
    TakeSettings(stored.LoadAtStart(), stored, portOverride);
    // TakeSettings has already pushed rules, but without these subnets, hence the second push.
    // With no adapter list, m_subnets stays as it was.
    if (m_adapters) m_subnets = OwnIpv4Subnets(*m_adapters);
    PushRules();
    m_historyLog.LoadHistory();
    if (!m_archivePath.empty()) OpenArchive();
    return ListenOn(m_settings.port);
}

void AlertEngine::OpenArchive() {
    const std::int64_t now = m_clock.NowUnix();
    // Today's counts go on from what the archive holds; the writer's thread reads them as it
    // opens, and the engine adds them to what it counted meanwhile.
    ArchiveDay today{LocalDate(m_clock, now), now - 86400};
    // The result goes through the poster before it touches any member. The weak pointer is tested
    // inside the posted call, not before posting, because the engine may be destroyed while the
    // call waits in the queue.
    auto opened = [this, alive = std::weak_ptr(m_alive)](const ArchiveOpening& opening) {
        m_poster.PostCall([this, alive, opening] {
            if (!alive.expired()) TakeArchiveOpening(opening);
        });
    };
    auto unseen = [this, alive = std::weak_ptr(m_alive)](std::int64_t count) {
        m_poster.PostCall([this, alive, count] {
            if (!alive.expired()) TakeUnseen(count);
        });
    };
    m_archive = std::make_unique<ArchiveWriter>(
        m_archivePath, m_archiveRetention, [&clock = m_clock] { return clock.NowUnix(); }, std::move(today), opened,
        m_archiveIds, unseen);
    FlushArchive();
}

// A negative count becomes 0, and an unchanged one ends here, so the change callback runs only for
// a new value. The tray is told only when the count leaves or reaches zero: 0 to 3 switches
// attention on, 3 to 5 leaves it alone, 5 to 0 switches it off.
void AlertEngine::TakeUnseen(std::int64_t unseen) {
    unseen = std::max<std::int64_t>(unseen, 0);
    if (unseen == m_unseen) return;
    const bool attention = unseen > 0;
    if (attention != (m_unseen > 0)) m_tray.SetAttention(attention);
    // Stored before the callback, which may read the new count.
    m_unseen = unseen;
    if (m_unseenChanged) m_unseenChanged();
}

// A mark travels to the writer as an archive row, through the feed like the alerts. The flush
// sends it now instead of with the next slice.
void AlertEngine::PushSeenMark(ArchiveRow mark) {
    m_archiveFeed.MarkSeen(std::move(mark));
    FlushArchive();
}

// This mark carries no row id; it describes the alert by kind, time, name, source and destination
// instead.
void AlertEngine::MarkSeen(const AlertRecord& alert) {
    ArchiveRow mark;
    mark.mark = SeenMark::Alike;
    mark.kind = KindOfAlert(alert.category, alert.direction);
    mark.received = alert.systemTime;
    mark.name = alert.name;
    mark.source = alert.source;
    mark.destination = alert.destination;
    PushSeenMark(std::move(mark));
}

// Queues one mark per id but flushes once, so the writer gets the whole selection in a single
// push.
void AlertEngine::MarkSeen(const std::vector<std::int64_t>& ids) {
    for (const std::int64_t id : ids) {
        ArchiveRow mark;
        mark.mark = SeenMark::Row;
        mark.id = id;
        m_archiveFeed.MarkSeen(std::move(mark));
    }
    FlushArchive();
}

void AlertEngine::MarkAllSeen() {
    ArchiveRow mark;
    mark.mark = SeenMark::All;
    PushSeenMark(std::move(mark));
}

void AlertEngine::TakeArchiveOpening(const ArchiveOpening& opening) {
    m_archiveOpen = opening.opened;
    // After a failed open the stored counts, last alert time and unseen count are left out, and
    // the engine goes on with its own.
    if (opening.opened) {
        m_archiveFeed.AddStored(opening.stored);
        m_gate.KnowShownBefore(opening.lastAlertUnix);
        TakeUnseen(opening.unseen);
    }
    // Says a failed open, unless a drain has said it already.
    FlushArchive();
    // No line was judged here, but the stored counts can change TodayLine, so the followers are
    // told as after a slice.
    TellDrainFollowers();
}

void AlertEngine::TakeSettings(Settings settings, const SettingsStore& stored, int portOverride) {
    // Applied before the settings are kept, so every later reader of m_settings.port sees the
    // override; 0 means there is none.
    if (portOverride != 0) settings.port = portOverride;
    m_settings = std::move(settings);
    SetRouterPin(m_settings.routerAddresses);
    // Read afresh: a value taken out of the file goes back to the built-in one.
    RouterValues router;
    std::vector<std::string> malformed;
    stored.LoadRouterValues(router, &malformed);
    if (!malformed.empty()) WarnText(MalformedRouterValuesText(m_language, malformed));
    SetRouterValues(router);
    PushRules();
    ConfigureNoticeGate();
}

void AlertEngine::ConfigureNoticeGate() {
    // The notice gate is an optional service; without one, grouping and quiet hours are not passed
    // on.
    if (m_noticeGate == nullptr) return;
    m_noticeGate->Configure(
        {.groupSeconds = m_settings.groupSeconds, .quietHours = ReadDailySpan(m_settings.quietHours)});
}

AlertEngine::PanelApplied AlertEngine::ApplyPanel(const Settings& settings) {
    PanelApplied applied;
    // A port that failed to open is tried again even when the number stays.
    if (settings.port != m_settings.port || !m_intake.IsOpen()) {
        applied.reopened = true;
        applied.bind = ListenOn(settings.port);
    }
    const int port = m_settings.port;
    m_settings = settings;
    m_settings.port = port;
    // Limits the threshold to the offered choices: 5 stays 5, while 7 becomes the default of 10.
    m_settings.timeCheck.m_minutes = CheckedTimeCheckMinutes(settings.timeCheck.m_minutes);
    PushRules();
    ConfigureNoticeGate();
    return applied;
}

void AlertEngine::SetTimeCheck(bool on) {
    m_settings.timeCheck.m_enabled = on;
    PushRules();
}

// The number is recorded before the socket is tried, so a failed open still leaves the wanted port
// in the settings. While the intake is kept closed the result is None, which then means that no
// bind failed, not that the port is listening.
SocketError AlertEngine::ListenOn(int port) {
    m_settings.port = port;
    if (IntakeClosed()) {
        m_intake.KeepClosed(static_cast<std::uint16_t>(port));
        return SocketError::None;
    }
    return m_intake.Open(static_cast<std::uint16_t>(port));
}

void AlertEngine::RecallFromTray() {
    m_composer.RecallOnTrayClick();
}

std::size_t AlertEngine::PendingDatagrams() const {
    return m_intake.Pending();
}

const ListenState& AlertEngine::Listening() const {
    return m_intake.Listen();
}

void AlertEngine::FlushHistory() {
    m_historyLog.Flush();
}

// Rows still in the feed are pushed first, so that the writer's flush covers them too.
void AlertEngine::SyncArchive() {
    FlushArchive();
    if (m_archive) m_archive->Flush();
}

SocketError AlertEngine::Reload(const SettingsStore& stored, int portOverride) {
    // An unreadable file changes nothing: the running settings and the open port stay, and None is
    // returned.
    if (stored.Unreadable()) return SocketError::None;
    m_closedFor.clear();
    const int before = m_settings.port;
    TakeSettings(stored.Load(), stored, portOverride);
    const SocketError error = m_intake.Rebind(static_cast<std::uint16_t>(m_settings.port));
    // A failed rebind can leave the earlier socket open, and the settings must then name its port
    // again. Listening on 5140 with a reload asking for 5141, which is taken, puts 5140 back. With
    // no socket open, the wanted number stays.
    if (error != SocketError::None && m_intake.IsOpen()) m_settings.port = before;
    return error;
}

void WarnArchiveFailure(const LanguageTable& language, IMessageBox& box, const std::string& reason) {
    std::string text = language.GetText("Archive_Fail_Msg");
    // A translation without "%s" is shown as it stands, without the reason.
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, reason);
    box.Show(language.GetText("Warn_Title"), text, MessageIcon::Exclamation);
}

namespace {
// text with each "%s" replaced by the next of values, in order.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
    // The search resumes behind each inserted value, so a "%s" inside a value is not taken for a
    // placeholder: "%s, %s" with "a%s" and "b" gives "a%s, b". Surplus values are dropped, and
    // surplus placeholders stay in the text.
    std::size_t from = 0;
    for (const std::string& value : values) {
        const auto at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}
}  // namespace

std::string SettingsWarningText(const LanguageTable& language, const char* key, const std::string& path) {
    const std::string& named = path;
    std::string text = language.GetText(key);
    // Unlike Fill, this puts the one path into every placeholder. Resuming behind the inserted
    // path keeps a path that itself contains "%s" from being expanded without end.
    for (auto at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + named.size()))
        text.replace(at, 2, named);
    return text;
}

std::string ForeignSenderText(const LanguageTable& language, const RouterPin& pin, const std::string& address) {
    return Fill(language.GetText("Pin_Foreign_Msg"), {address, PinnedAddressesText(pin)});
}

std::string RouterPinErrorText(const LanguageTable& language, const RouterPin& pin,
                               const std::vector<std::string>& invalid) {
    std::string names;
    for (const std::string& entry : invalid) {
        if (!names.empty()) names += ", ";
        // Written by hand into the file: any bytes, any length.
        names += "\"" + QuotableText(entry, 64, true) + "\"";
    }
    // Valid entries stay pinned beside the invalid ones, so the message names both; when none is
    // left, another text is used.
    const std::string pinned = PinnedAddressesText(pin);
    if (pinned.empty()) return Fill(language.GetText("Pin_Invalid_None_Msg"), {names});
    return Fill(language.GetText("Pin_Invalid_Msg"), {names, pinned});
}

void AlertEngine::SetRouterPin(const std::string& stored) {
    // Called from TakeSettings, stored refers to this same member. The self-assignment leaves the
    // string intact, so the parsing below still reads the right text.
    m_settings.routerAddresses = stored;
    std::vector<std::string> invalid;
    m_pin = ParseRouterAddresses(stored, &invalid);
    // Set on every call, so a corrected list brings the count back to 0.
    m_gate.SetPinErrors(invalid.size());
    PushRules();
    // Warns last, so that the new pin is already pushed when the message appears.
    if (!invalid.empty()) WarnText(RouterPinErrorText(m_language, m_pin, invalid));
}

void AlertEngine::SetRouterValues(const RouterValues& values) {
    m_router = values;
    // The identity depends on cpuTail, so it is computed again before the push. Adapters and CPU
    // word are those read in Start; a reload does not read them afresh.
    ComputeHostIdentity(m_adapters, m_cpuEdx, m_router.cpuTail, m_identity);
    PushRules();
}

std::string MalformedRouterValuesText(const LanguageTable& language, const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return Fill(language.GetText("Router_Values_Bad_Msg"), {joined});
}

// Returns the pinned entries that parse as dotted IPv4. The peer of the last signed line stands in
// only when no pin is set, so a pin without any such entry gives an empty list and not a guessed
// router.
std::vector<std::string> AlertEngine::RouterAddresses() const {
    std::vector<std::string> routers;
    for (const std::string& address : m_pin.addresses)
        if (ParseDottedIPv4(address)) routers.push_back(address);
    if (routers.empty() && !m_pin.IsSet() && !m_gate.LastSignedSender().empty())
        routers.push_back(m_gate.LastSignedSender());
    return routers;
}

std::string LastAlertText(const IClock& clock, std::int64_t lastAlertUnix) {
    // 0 stands for no alert yet. The empty text lets each caller choose its wording: "none" in the
    // service texts, STA_NoAlert in the window's line.
    if (lastAlertUnix == 0) return std::string();
    return LocalTimeText(clock, lastAlertUnix, TimeTextStyle::DateTime);
}

std::string StatusLine(const LanguageTable& language, const ListenState& listen, const std::string& lastAlert) {
    const std::string port = std::to_string(listen.port);
    if (!listen.listening) {
        // Any failure other than these two reads as refused.
        const char* reason = listen.failure == ListenFailure::InUse             ? "STA_InUse"
                             : listen.failure == ListenFailure::NeedsPrivileges ? "STA_NeedsPrivileges"
                                                                                : "STA_Refused";
        return language.GetText("STA_NotListening") + " " + port + ": " + language.GetText(reason);
    }
    return language.GetText("STA_Listening") + " " + port + "; " + language.GetText("STA_LastAlert") + " " +
           (lastAlert.empty() ? language.GetText("STA_NoAlert") : lastAlert);
}

// Intake and gate count separately, so totals need both.
IntakeCounters AlertEngine::Counters() const {
    return m_intake.Counters() + m_gate.Counters();
}

std::string AlertEngine::StatusText() const {
    const IntakeCounters counters = Counters();
    const std::string last = LastAlertText(m_clock, counters.lastAlertUnix);
    return FormatStatus(m_intake.Listen(), counters, last.empty() ? "none" : last) +
           "archive_trimmed: " + std::to_string(m_archive ? m_archive->RowsTrimmed() : 0) + "\n" +
           "firewall: " + FirewallStatusValue(m_firewall) + "\n" +
           "router_key: " + (UsesBuiltInKey(m_router) ? "built-in" : "set") + "\n" +
           "unseen: " + std::to_string(m_unseen) + "\n";
}

std::string AlertEngine::ServiceStatusLine() const {
    const IntakeCounters counters = Counters();
    const std::string last = LastAlertText(m_clock, counters.lastAlertUnix);
    return FormatStatusLine(m_intake.Listen(), counters, last.empty() ? "none" : last);
}

std::string AlertEngine::StatusLine() const {
    if (IntakeClosed())
        return m_language.GetText("STA_NotListening") + " " + std::to_string(m_settings.port) + ": " +
               SettingsWarningText(m_language, "STA_SettingsUnreadable", m_closedFor);
    // The qualifier is needed: inside the class, the member of the same name hides the free
    // function.
    std::string line =
        torvane::StatusLine(m_language, m_intake.Listen(), LastAlertText(m_clock, m_gate.Counters().lastAlertUnix));
    if (ArchiveKept()) line += "; " + TodayLine();
    return line;
}

// OpenArchive passes m_archiveIds on when it creates the writer, so call this before Start.
// Without an archive path it does nothing.
void AlertEngine::FollowArchiveIds(std::function<void(const ArchiveRowIds&)> written) {
    if (m_archivePath.empty()) return;
    m_archiveIds = std::move(written);
    m_archiveFeed.TagRows();
}

void AlertEngine::FlushArchive() {
    // Taken before the test for a writer: without one, the rows are dropped here instead of being
    // kept for later.
    std::vector<ArchiveRow> rows = m_archiveFeed.TakeRows();
    if (!m_archive) return;
    m_archive->Push(std::move(rows));
    // A failure of the writer surfaces at the next flush, not when it happens.
    if (std::string failure = m_archive->TakeFailure(); !failure.empty())
        WarnArchiveFailure(m_language, m_warnings, failure);
}

std::string AlertEngine::TodayLine() const {
    const ArchiveFeed::Today today = m_archiveFeed.TodayCounts(m_clock.NowUnix());
    std::string text = m_language.GetText("STA_Today");
    // Numbered marks let a translation put the two counts in either order: with 3 attacks and 1
    // block, "%2 / %1" becomes "1 / 3".
    for (const auto& [mark, value] : {std::pair{"%1", today.attacks}, std::pair{"%2", today.blocks}})
        if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, std::to_string(value));
    return text;
}

// Judges one slice and posts itself again while more is waiting, so other posted work gets a turn
// during a burst. The archive and the drain followers are served after each slice, not just at the
// end.
void AlertEngine::OnSyslogArrived() {
    m_historyLog.BeginGroup();
    const bool more = m_intake.JudgeSlice();
    m_historyLog.EndGroup();
    FlushArchive();
    if (more) m_poster.PostCall([this] { OnSyslogArrived(); });
    TellDrainFollowers();
}

// Because the round runs over a copy, a follower removed during it is still called once more, and
// one added during it waits for the next round.
void AlertEngine::TellDrainFollowers() {
    // A follower may stop following, or another start, from inside its call.
    const auto followers = m_drainFollowers;
    for (const auto& follower : followers)
        follower.second();
}

int AlertEngine::FollowDrains(std::function<void()> drained) {
    // Numbers only count up and are not reused, so an old number cannot remove a newer follower.
    m_drainFollowers.emplace_back(++m_lastFollower, std::move(drained));
    return m_lastFollower;
}

void AlertEngine::StopFollowingDrains(int follower) {
    // An unknown number removes nothing, so stopping twice does no harm.
    std::erase_if(m_drainFollowers, [follower](const auto& entry) { return entry.first == follower; });
}

}  // namespace torvane
