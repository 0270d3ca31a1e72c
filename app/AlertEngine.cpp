// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AlertEngine.h"

#include "decoding/RouterPin.h"
#include "decoding/TextCut.h"
#include "settings/HostIdentity.h"

namespace torvane {

// Receives router alerts through one engine: datagrams arrive at the socket, pass the receiver,
// and accepted ones go on to the notice composer and the history log. Start fills the shared state
// (settings, router pin, host identity, history) before it opens the socket, and OnSyslogArrived
// then drains what is queued. The free functions turn that same state into warning and status
// text, taking their parts as arguments so that they work without an engine.
const char* BindFailureKey(SocketError error, WarningPlace place) {
    const bool window = place == WarningPlace::Window;
    // There is no default label, so a compiler's switch warning can point out a SocketError value
    // added later; it would otherwise end at nullptr and read as no failure.
    switch (error) {
        case SocketError::AddressInUse:
            return window ? "Port_Msg" : "Port_Headless_Msg";
        case SocketError::AccessDenied:
            return window ? "Port_Denied_Msg" : "Port_Denied_Headless_Msg";
        case SocketError::Other:
            return window ? "Port_Fail_Msg" : "Port_Fail_Headless_Msg";
        case SocketError::None:
            break;
    }
    return nullptr;
}

// Members are built in the order the header declares them: the history log before the composer
// that refers to it, the composer before the receiver. m_language, m_clock and m_router come later
// still, so the earlier members take these from s.
AlertEngine::AlertEngine(EngineServices s, AlertSettings& settings)
    : m_settings(settings),
      m_historyLog(std::move(s.historyPath), std::move(s.onHistoryWriteFailure), std::move(s.onHistoryReadFailure),
                   s.files),
      m_composer({.language = s.language,
                  .receiver = m_state,
                  .interval = m_settings.m_nInterval,
                  .clock = s.clock,
                  .timers = s.timers,
                  .notifier = s.notifier,
                  .tray = s.tray,
                  .sound = s.sound,
                  .history = m_historyLog}),
      m_receiver({.socket = s.socket, .poster = s.poster, .pump = s.pump, .clock = s.clock}, m_state,
                 m_settings.m_timeCheck, s.router, m_composer),
      m_language(s.language),
      m_clock(s.clock),
      m_router(s.router),
      m_onRouterPinErrors(std::move(s.onRouterPinErrors)) {
    // With no valid address pinned, the list's own warning has said that every line is ignored.
    m_receiver.SetForeignSenderWarning([this, warn = std::move(s.onForeignSender)](const std::string& address) {
        // The pin is looked up when the warning fires, so a list loaded after construction counts.
        // The captured this ties the engine to its address.
        if (warn && !PinnedAddressesText(m_state.m_routerPin).empty()) warn(address);
    });
}

SocketError AlertEngine::Start(const RegistrySettings& stored, INetworkInterfaces& interfaces, ICpuId& cpu,
                               int portOverride) {
    m_settings.m_nPort = stored.LoadPortAndInterval(m_settings.m_nInterval);
    // Comes after the stored port is read, or that would overwrite the override; the stored
    // interval applies either way.
    if (portOverride != 0) m_settings.m_nPort = portOverride;
    LoadRouterPin(stored.LoadRouterAddresses());
    ComputeHostIdentity(interfaces.ListAdapters(), cpu.FeatureWordEdx(), m_router.cpuTail, m_state);
    m_historyLog.LoadHistory();
    // Opened last, so the first datagram already meets the pin and the identity. The cast keeps
    // the low 16 bits, so m_nPort has to be a valid port by now.
    return m_receiver.OpenSocket(static_cast<std::uint16_t>(m_settings.m_nPort));
}

namespace {
// text with each "%s" replaced by the next of values, in order.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
    std::size_t from = 0;
    for (const std::string& value : values) {
        const auto at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        // The search goes on behind the inserted value, so a "%s" inside a value stays as text:
        // "%s from %s" with "a%s" and "b" gives "a%s from b".
        from = at + value.size();
    }
    return text;
}
}  // namespace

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
    const std::string pinned = PinnedAddressesText(pin);
    // With no valid entry left there are no pinned routers to name, so this text takes one value
    // instead of two.
    if (pinned.empty()) return Fill(language.GetText("Pin_Invalid_None_Msg"), {names});
    return Fill(language.GetText("Pin_Invalid_Msg"), {names, pinned});
}

void AlertEngine::LoadRouterPin(const std::string& stored) {
    std::vector<std::string> invalid;
    m_state.m_routerPin = ParseRouterAddresses(stored, &invalid);
    // Assigned, not added: reading a corrected list brings the count back to 0.
    m_state.m_counters.routerPinErrors = invalid.size();
    if (!invalid.empty() && m_onRouterPinErrors)
        m_onRouterPinErrors(RouterPinErrorText(m_language, m_state.m_routerPin, invalid));
}

std::string LastAlertText(const IClock& clock, std::int64_t lastAlertUnix) {
    // 0 stands for no alert yet and must not be formatted as a time in 1970.
    if (lastAlertUnix == 0) return std::string();
    return FormatReceiveTime(clock.ToLocal(lastAlertUnix));
}

std::string StatusLine(const LanguageTable& language, const ListenState& listen, const std::string& lastAlert) {
    const std::string port = std::to_string(listen.port);
    if (!listen.listening) {
        const char* reason = listen.failure == ListenFailure::InUse             ? "STA_InUse"
                             : listen.failure == ListenFailure::NeedsPrivileges ? "STA_NeedsPrivileges"
                                                                                : "STA_Refused";
        return language.GetText("STA_NotListening") + " " + port + ": " + language.GetText(reason);
    }
    return language.GetText("STA_Listening") + " " + port + "; " + language.GetText("STA_LastAlert") + " " +
           (lastAlert.empty() ? language.GetText("STA_NoAlert") : lastAlert);
}

std::string AlertEngine::StatusText() const {
    const std::string last = LastAlertText(m_clock, m_state.m_counters.lastAlertUnix);
    // The word "none" is fixed here, while the one-line status takes its wording from the language
    // table.
    return FormatStatus(m_receiver.m_socket.Listen(), m_state.m_counters, last.empty() ? "none" : last);
}

std::string AlertEngine::StatusLine() const {
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    return torvane::StatusLine(m_language, m_receiver.m_socket.Listen(),
                               LastAlertText(m_clock, m_state.m_counters.lastAlertUnix));
}

void AlertEngine::OnSyslogArrived() {
    // A call that comes in while a drain is on the stack returns here, so history groups never
    // nest.
    if (m_bInQueueDrain) return;
    m_bInQueueDrain = 1;
    // The alerts of a drain reach the history file in group writes: at the end of a slice once
    // kHistoryCommitMs have passed since the last write, and at the end of the drain. The
    // syncs of a write then cost a small share of a storm, and a crash loses at most the
    // alerts of that interval.
    m_historyLog.BeginGroup();
    std::int64_t lastCommit = m_clock.MonotonicMs();
    m_receiver.DrainPending([this, &lastCommit] {
        if (m_clock.MonotonicMs() - lastCommit < kHistoryCommitMs) return;
        m_historyLog.CommitGroup();
        // The clock is read again after the write, so its duration does not count towards the
        // interval: a commit running from 1000 to 1200 makes the next one due at 1200 +
        // kHistoryCommitMs.
        lastCommit = m_clock.MonotonicMs();
    });
    m_historyLog.EndGroup();
    m_bInQueueDrain = 0;
}

}  // namespace torvane
