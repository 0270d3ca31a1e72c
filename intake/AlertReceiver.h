// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>

#include "AlertLineParser.h"
#include "ReceiverState.h"
#include "RouterValues.h"
#include "SourceTable.h"
#include "SyslogSocket.h"

namespace torvane {

// Owns the intake: the syslog socket and its queue, the source table, the switches and
// the identity texts. Drains queued datagrams into the line parser.
class AlertReceiver : public ReceiverState {
public:
    struct Platform {
        IUdpSocket& socket;
        IMessagePoster& poster;
        IMessagePump& pump;
        const IClock& clock;
    };

    AlertReceiver(Platform platform, const TimeCheckSettings& timeCheck, const RouterValues& router,
                  INoticeSink& notices);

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

    SyslogSocket m_socket;
    SourceTable m_sources;

private:
    void Handle(SyslogDatagram& datagram);

    const IClock& m_clock;
    AlertLineParser m_parser;
};

}  // namespace torvane
