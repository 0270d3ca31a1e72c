// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AlertEngine.h"

#include "decoding/RouterPin.h"
#include "settings/HostIdentity.h"

namespace torvane {

const char* BindFailureKey(SocketError error, WarningPlace place) {
    const bool window = place == WarningPlace::Window;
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

AlertEngine::AlertEngine(EngineServices s, AlertSettings& settings)
    : m_settings(settings),
      m_historyLog(std::move(s.historyPath), std::move(s.onHistoryWriteFailure), std::move(s.onHistoryReadFailure),
                   s.files, &s.poster),
      m_composer({.language = s.language,
                  .receiver = m_state,
                  .interval = m_settings.m_nInterval,
                  .clock = s.clock,
                  .timers = s.timers,
                  .notifier = s.notifier,
                  .tray = s.tray,
                  .sound = s.sound,
                  .history = m_historyLog}),
      m_receiver({.socket = s.socket, .poster = s.poster, .clock = s.clock}, m_state, m_settings.m_timeCheck, s.router,
                 m_composer),
      m_language(s.language),
      m_clock(s.clock),
      m_router(s.router),
      m_poster(s.poster) {
    m_receiver.SetForeignSenderWarning(std::move(s.onForeignSender));
}

SocketError AlertEngine::Start(const RegistrySettings& stored, INetworkInterfaces& interfaces, ICpuId& cpu,
                               int portOverride) {
    m_settings.m_nPort = stored.LoadPortAndInterval(m_settings.m_nInterval);
    if (portOverride != 0) m_settings.m_nPort = portOverride;
    m_state.m_routerPin = ParseRouterAddresses(stored.LoadRouterAddresses());
    ComputeHostIdentity(interfaces.ListAdapters(), cpu.FeatureWordEdx(), m_router.cpuTail, m_state);
    m_historyLog.LoadHistory();
    return m_receiver.OpenSocket(static_cast<std::uint16_t>(m_settings.m_nPort));
}

std::string LastAlertText(const IClock& clock, std::int64_t lastAlertUnix) {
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
    return FormatStatus(m_receiver.m_socket.Listen(), m_state.m_counters, last.empty() ? "none" : last);
}

std::string AlertEngine::StatusLine() const {
    return torvane::StatusLine(m_language, m_receiver.m_socket.Listen(),
                               LastAlertText(m_clock, m_state.m_counters.lastAlertUnix));
}

void AlertEngine::OnSyslogArrived() {
    m_historyLog.BeginGroup();
    const bool more = m_receiver.DrainSlice();
    m_historyLog.EndGroup();
    if (more) m_poster.Post(WindowMessage::WM_SYSLOG_ARRIVED);
}

}  // namespace torvane
