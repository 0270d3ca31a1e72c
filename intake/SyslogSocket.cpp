#include "intake/SyslogSocket.h"

#include <array>
#include <cstdio>

#include "decoding/RouterProtocol.h"
#include "intake/SyslogHeader.h"

namespace torvane {

namespace {
// Datagrams read per readiness notification: the notifier fires again while more wait,
// so other events are served between batches.
constexpr int kReadsPerNotification = 1024;
}  // namespace

std::string FormatReceiveTime(const CivilTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

SyslogSocket::SyslogSocket(IUdpSocket& socket, IMessagePoster& poster, IMessagePump& pump, const IClock& clock)
    : m_socket(socket), m_poster(poster), m_pump(pump), m_clock(clock) {
}

SocketError SyslogSocket::Open(std::uint16_t port) {
    const SocketError error = m_socket.Open(port, [this] { OnReceive(); });
    m_bOpen = error == SocketError::None;
    return error;
}

void SyslogSocket::Close() {
    m_socket.Close();
    m_bOpen = false;
}

void SyslogSocket::OnReceive() {
    for (int i = 0; i < kReadsPerNotification; ++i)
        if (!ReceiveOne()) break;
}

bool SyslogSocket::ReceiveOne() {
    // A longer datagram comes back as Truncated and is dropped; 1500 bytes are taken whole.
    std::array<unsigned char, kMaxDatagram> buffer{};
    const ReceiveResult result = m_socket.Receive(buffer.data(), buffer.size());
    if (result.status == ReceiveStatus::WouldBlock) return false;
    if (result.status != ReceiveStatus::Ok || result.size == 0) return true;  // dropped

    auto record = std::make_unique<SyslogDatagram>();
    if (!DecodeDatagram(buffer.data(), result.size, result.senderAddress, result.senderPort, *record)) return true;
    record->receiveTime = FormatReceiveTime(m_clock.ToLocal(m_clock.NowUnix()));
    m_pending.push_back(std::move(record));
    m_bPending = 1;
    m_poster.Post(WindowMessage::WM_SYSLOG_ARRIVED);
    return true;
}

bool SyslogSocket::TakeNext(std::unique_ptr<SyslogDatagram>& out, std::int64_t waitMs) {
    const std::int64_t start = m_clock.MonotonicMs();
    for (;;) {
        bool taken = false;
        if (m_bPending) {
            out = std::move(m_pending.front());
            m_pending.pop_front();
            if (m_pending.empty()) m_bPending = 0;
            taken = true;
        }
        const bool dispatched = m_pump.DispatchWaiting();
        if (taken) return true;
        if (m_bPending) continue;
        const std::int64_t left = waitMs - (m_clock.MonotonicMs() - start);
        if (left <= 0) return false;
        // Sleep in the event loop instead of spinning until something happens.
        if (!dispatched) m_pump.WaitAndDispatch(left);
    }
}

bool SyslogSocket::SendTo(const unsigned char* data, std::size_t size, unsigned short port,
                          const std::string& address) {
    return m_socket.SendTo(data, size, port, address);
}

}  // namespace torvane
