// SPDX-License-Identifier: GPL-3.0-or-later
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

SyslogSocket::SyslogSocket(IUdpSocket& socket, IMessagePoster& poster, IMessagePump& pump, const IClock& clock,
                           IntakeCounters& counters)
    : m_socket(socket), m_poster(poster), m_pump(pump), m_clock(clock), m_counters(counters) {
}

SocketError SyslogSocket::Open(std::uint16_t port) {
    m_kernelDropsBefore = m_counters.droppedKernel;
    const SocketError error = m_socket.Open(port, [this] { OnReceive(); });
    m_bOpen = error == SocketError::None;
    m_listen = ListenState{};
    m_listen.port = port;
    m_listen.listening = error == SocketError::None;
    switch (error) {
        case SocketError::None:
            break;
        case SocketError::AddressInUse:
            m_listen.failure = ListenFailure::InUse;
            break;
        case SocketError::AccessDenied:
            m_listen.failure = ListenFailure::NeedsPrivileges;
            break;
        case SocketError::Other:
            m_listen.failure = ListenFailure::Refused;
            break;
    }
    if (m_listen.listening) {
        const SocketInfo info = m_socket.Info();
        m_listen.receiveBufferBytes = info.receiveBufferBytes;
        m_listen.dualStack = info.dualStack;
    }
    return error;
}

void SyslogSocket::Close() {
    m_socket.Close();
    m_bOpen = false;
    m_listen.listening = false;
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
    if (result.kernelDrops) m_counters.droppedKernel = m_kernelDropsBefore + *result.kernelDrops;
    if (result.status == ReceiveStatus::Error) return true;
    ++m_counters.received;
    if (result.status == ReceiveStatus::Truncated) {
        ++m_counters.rejectedOversize;
        return true;
    }
    if (result.size == 0) {
        ++m_counters.rejectedMalformed;
        return true;
    }

    auto record = std::make_unique<SyslogDatagram>();
    if (!DecodeDatagram(buffer.data(), result.size, result.senderAddress, result.senderPort, *record)) {
        ++m_counters.rejectedMalformed;
        return true;
    }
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
