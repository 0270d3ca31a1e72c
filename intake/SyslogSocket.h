// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "decoding/DatagramSender.h"
#include "decoding/IntakeCounters.h"
#include "decoding/SyslogDatagram.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/UdpSocket.h"

namespace torvane {

// The syslog UDP socket with its pending queue. Every datagram taken in is queued and
// announced with one WM_SYSLOG_ARRIVED; the main window's handler drains the queue.
class SyslogSocket : public IDatagramSender {
public:
    SyslogSocket(IUdpSocket& socket, IMessagePoster& poster, IMessagePump& pump, const IClock& clock,
                 IntakeCounters& counters);

    // Closes, then binds the port on every local address.
    SocketError Open(std::uint16_t port);
    // Whether and where it listens, as the last Open left it.
    const ListenState& Listen() const { return m_listen; }
    void Close();
    // True while a port is bound: after an Open that succeeded and before Close.
    bool IsOpen() const { return m_bOpen; }

    // Reads what is waiting (the socket's readiness notification).
    void OnReceive();
    // Takes the oldest queued datagram, turning the event loop for up to waitMs while
    // the queue is empty. Returns false when none arrived in time.
    bool TakeNext(std::unique_ptr<SyslogDatagram>& out, std::int64_t waitMs);

    bool SendTo(const unsigned char* data, std::size_t size, unsigned short port, const std::string& address) override;

    int m_bPending = 0;
    std::deque<std::unique_ptr<SyslogDatagram>> m_pending;

private:
    // Reads one datagram; false when nothing more is waiting.
    bool ReceiveOne();

    IUdpSocket& m_socket;
    IMessagePoster& m_poster;
    IMessagePump& m_pump;
    const IClock& m_clock;
    IntakeCounters& m_counters;
    ListenState m_listen;
    // Kernel drops counted on sockets closed before this one.
    std::uint64_t m_kernelDropsBefore = 0;
    bool m_bOpen = false;
};

// Local time as "%Y-%m-%d %H:%M:%S".
std::string FormatReceiveTime(const CivilTime& t);

}  // namespace torvane
