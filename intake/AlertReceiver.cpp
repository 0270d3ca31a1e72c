// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/AlertReceiver.h"

#include "decoding/TextCut.h"

namespace torvane {

namespace {
constexpr std::int64_t kTakeWaitMs = 50;
constexpr std::int32_t kRouterFacility = 16;  // local0
}  // namespace

AlertReceiver::AlertReceiver(Platform platform, ReceiverState& state, const TimeCheckSettings& timeCheck,
                             const RouterValues& router, INoticeSink& notices)
    : m_state(state),
      m_socket(platform.socket, platform.poster, platform.pump, platform.clock, m_state.m_counters),
      m_parser(m_state, timeCheck, router, platform.clock, m_socket, notices) {
}

void AlertReceiver::DrainPending() {
    for (;;) {
        std::unique_ptr<SyslogDatagram> taken;
        if (!m_socket.TakeNext(taken, kTakeWaitMs)) return;
        SyslogDatagram datagram = std::move(*taken);
        taken.reset();

        const int prefix = Find(datagram.routerTime, "syslog: ");
        if (prefix >= 0) datagram.routerTime = Mid(datagram.routerTime, 8);

        // A datagram without a sender cannot be filed or answered.
        if (datagram.sourceAddress.empty()) {
            if (!m_socket.m_bPending) return;
            continue;
        }

        if (datagram.facility != kRouterFacility) ++m_state.m_counters.rejectedFacility;
        const SourceLookup lookup = m_sources.FindSource(datagram.sourceAddress);
        if (lookup.found) {
            SourceEntry& slot = m_sources[lookup.index];
            slot.relayed = datagram.relayed;
            if (datagram.facility == kRouterFacility) m_parser.ParseAlertLine(slot, datagram);
        } else {
            // With every slot taken the line is still parsed, in an entry that is not kept.
            SourceEntry entry;
            entry.relayed = datagram.relayed;
            if (datagram.facility == kRouterFacility) m_parser.ParseAlertLine(entry, datagram);
            if (lookup.index >= 0) {
                SourceEntry& slot = m_sources[lookup.index];
                slot.key = datagram.sourceAddress;
                slot.relayed = datagram.relayed;
            }
        }
        if (!m_socket.m_bPending) return;
    }
}

}  // namespace torvane
