// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>

#include "decoding/AlertLineParser.h"
#include "decoding/NoticeSink.h"
#include "decoding/ReceiverState.h"
#include "decoding/TimeCheckSettings.h"
#include "decoding/RouterValues.h"
#include "decoding/SourceTable.h"
#include "intake/SyslogSocket.h"

namespace torvane {

// Owns the intake: the syslog socket and its queue and the source table; reads and updates
// the switches, block flag and identity texts of the state handed in. Drains queued
// datagrams into the line parser.
class AlertReceiver {
public:
    struct Platform {
        IUdpSocket& socket;
        IMessagePoster& poster;
        IMessagePump& pump;
        const IClock& clock;
    };

    AlertReceiver(Platform platform, ReceiverState& state, const TimeCheckSettings& timeCheck,
                  const RouterValues& router, INoticeSink& notices);

    SocketError OpenSocket(std::uint16_t port) { return m_socket.Open(port); }
    // See AlertLineParser::SetForeignSenderWarning.
    void SetForeignSenderWarning(std::function<void(const std::string&)> warn) {
        m_parser.SetForeignSenderWarning(std::move(warn));
    }
    // Takes every queued datagram in arrival order, files it under its sender and parses
    // the lines of facility 16. Works in slices of about kSliceMs: after each, endOfBatch runs
    // (the history's group commit) and the event loop turns once, so windows, timers and the
    // socket are served in a flood without a turn per datagram. Call only when no drain is
    // running.
    void DrainPending(const std::function<void()>& endOfBatch = nullptr);

    static constexpr std::int64_t kSliceMs = 2;
    // The datagram being parsed, for the notice sink to read its sender and times; nullptr
    // outside a parse.
    const SyslogDatagram* CurrentDatagram() const { return m_current; }

    ReceiverState& m_state;
    SyslogSocket m_socket;
    SourceTable m_sources;

private:
    void Handle(SyslogDatagram& datagram);

    const IClock& m_clock;
    AlertLineParser m_parser;
    const SyslogDatagram* m_current = nullptr;
};

}  // namespace torvane
