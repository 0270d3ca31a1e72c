// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "intake/IntakeCounters.h"
#include "router/SyslogDatagram.h"
#include "intake/SourceTable.h"
#include "intake/SyslogSocket.h"

namespace torvane {

// Where the receiver hands each datagram of the router's facility, in arrival order: the
// engine, which reads it as a router line and decides what becomes of it.
class IRouterDatagrams {
public:
    IRouterDatagrams() = default;
    IRouterDatagrams(const IRouterDatagrams&) = delete;
    IRouterDatagrams& operator=(const IRouterDatagrams&) = delete;
    virtual ~IRouterDatagrams() = default;

    virtual void Take(const SyslogDatagram& datagram) = 0;
};

// Owns the intake: the syslog socket and its queue, the source table and the counts of what
// the socket read. Drains queued datagrams, files each under its sender and hands those of
// the router's facility on.
class AlertReceiver {
public:
    struct Platform {
        IUdpSocket& socket;
        ICallPoster& poster;
        const IClock& clock;
    };

    explicit AlertReceiver(Platform platform);

    SocketError OpenSocket(std::uint16_t port) { return m_socket.Open(port); }
    // One slice of the drain: takes queued datagrams in arrival order for about kSliceMs, files
    // each under its sender and hands those of facility 16 to lines, then returns. True when
    // datagrams are still queued: the caller schedules the next slice through the event loop,
    // so windows, timers and the socket are served between slices. Never turns the event loop.
    bool DrainSlice(IRouterDatagrams& lines);
    // Slices until the queue is empty, for callers without an event loop (tests, fuzzers).
    void DrainAll(IRouterDatagrams& lines) {
        while (DrainSlice(lines)) {
        }
    }
    // What the socket read, dropped and refused, and the datagrams of another facility; every
    // other count stays 0.
    const IntakeCounters& Counters() const { return m_counters; }

    static constexpr std::int64_t kSliceMs = 2;

private:
    IntakeCounters m_counters;  // before m_socket, which counts into it

public:
    SyslogSocket m_socket;
    SourceTable m_sources;

private:
    void Handle(SyslogDatagram& datagram, IRouterDatagrams& lines);

    const IClock& m_clock;
};

}  // namespace torvane
