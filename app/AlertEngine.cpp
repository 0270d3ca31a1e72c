// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlertEngine.h"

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
