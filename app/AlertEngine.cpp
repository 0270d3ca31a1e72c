#include "AlertEngine.h"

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

AlertEngine::AlertEngine(EngineServices s)
    : m_historyLog(std::move(s.historyPath), std::move(s.onHistoryWriteFailure), std::move(s.onHistoryReadFailure)),
      // The composer keeps a reference to the receiver's state, which is built right after it.
      m_composer({s.language, m_receiver, m_nInterval, s.clock, s.timers, s.notifier, s.tray, s.sound, m_historyLog}),
      m_receiver({s.socket, s.poster, s.pump, s.clock}, *this, s.router, m_composer) {
}

void AlertEngine::OnSyslogArrived() {
    if (m_bInQueueDrain) return;
    m_bInQueueDrain = 1;
    m_receiver.DrainPending();
    m_bInQueueDrain = 0;
}

}  // namespace torvane
