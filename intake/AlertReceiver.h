// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>

#include "intake/AlertLineParser.h"
#include "decoding/NoticeSink.h"
#include "decoding/ReceiverState.h"
#include "decoding/TimeCheckSettings.h"
#include "decoding/RouterValues.h"
#include "intake/SourceTable.h"
#include "intake/SyslogSocket.h"

namespace torvane {

// Owns the intake: the syslog socket and its queue and the source table; reads and updates
// the switches, block flag and identity texts of the state handed in. Drains queued
// datagrams into the line parser.
class AlertReceiver {
public:
    struct Platform {
        IUdpSocket& socket;
        ICallPoster& poster;
        const IClock& clock;
    };

    AlertReceiver(Platform platform, ReceiverState& state, const TimeCheckSettings& timeCheck,
                  const RouterValues& router, INoticeSink& notices, ILineOutcomes* outcomes = nullptr);

    SocketError OpenSocket(std::uint16_t port) { return m_socket.Open(port); }
    // See AlertLineParser::SetForeignSenderWarning.
    void SetForeignSenderWarning(std::function<void(const std::string&)> warn) {
        m_parser.SetForeignSenderWarning(std::move(warn));
    }
    // See AnswerPolicy::SetOwnSubnets.
    void SetOwnSubnets(std::vector<Ipv4Subnet> subnets) { m_parser.SetOwnSubnets(std::move(subnets)); }
    // One slice of the drain: takes queued datagrams in arrival order for about kSliceMs, files
    // each under its sender and parses the lines of facility 16, then returns. True when
    // datagrams are still queued: the caller schedules the next slice through the event loop,
    // so windows, timers and the socket are served between slices. Never turns the event loop.
    bool DrainSlice();
    // Slices until the queue is empty, for callers without an event loop (tests, fuzzers).
    void DrainAll() {
        while (DrainSlice()) {
        }
    }

    static constexpr std::int64_t kSliceMs = 2;

    ReceiverState& m_state;
    SyslogSocket m_socket;
    SourceTable m_sources;

private:
    void Handle(SyslogDatagram& datagram);

    const IClock& m_clock;
    AlertLineParser m_parser;
};

}  // namespace torvane
