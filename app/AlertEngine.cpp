#include "app/AlertEngine.h"

#include "settings/HostIdentity.h"

namespace torvane {

const char* BindFailureKey(SocketError error) {
    switch (error) {
        case SocketError::AddressInUse:
            return "Port_Msg";
        case SocketError::AccessDenied:
            return "Port_Denied_Msg";
        case SocketError::Other:
            return "Port_Fail_Msg";
        case SocketError::None:
            break;
    }
    return nullptr;
}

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
      m_router(s.router) {
}

SocketError AlertEngine::Start(const RegistrySettings& stored, INetworkInterfaces& interfaces, ICpuId& cpu) {
    m_settings.m_nPort = stored.LoadPortAndInterval(m_settings.m_nInterval);
    ComputeHostIdentity(interfaces.ListAdapters(), cpu.FeatureWordEdx(), m_router.cpuTail, m_state);
    m_historyLog.LoadHistory();
    return m_receiver.OpenSocket(static_cast<std::uint16_t>(m_settings.m_nPort));
}

void AlertEngine::OnSyslogArrived() {
    if (m_bInQueueDrain) return;
    m_bInQueueDrain = 1;
    m_receiver.DrainPending();
    m_bInQueueDrain = 0;
}

}  // namespace torvane
