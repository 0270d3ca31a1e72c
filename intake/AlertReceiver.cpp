// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/AlertReceiver.h"

#include "text/TextCut.h"

namespace torvane {

namespace {
constexpr std::int32_t kRouterFacility = 16;  // local0
// Datagrams between two looks at the clock: a slice is far longer than one datagram.
constexpr int kClockEvery = 8;
}  // namespace

AlertReceiver::AlertReceiver(Platform platform)
    : m_socket(platform.socket, platform.poster, platform.clock, m_counters), m_clock(platform.clock) {
}

bool AlertReceiver::DrainSlice(IRouterDatagrams& lines) {
    const std::int64_t sliceStart = m_clock.MonotonicMs();
    int sinceClock = 0;
    while (m_socket.m_hasPending) {
        Handle(m_socket.Front(), lines);
        m_socket.PopFront();
        if (++sinceClock < kClockEvery) continue;
        sinceClock = 0;
        if (m_clock.MonotonicMs() - sliceStart >= kSliceMs) break;
    }
    if (m_socket.m_hasPending) {
        // A queue that was full paused the reading; what waits joins before the next slice.
        m_socket.ReadIfResumed();
        return true;
    }
    m_socket.ReleaseFloodMemory();
    return false;
}

void AlertReceiver::Handle(SyslogDatagram& datagram, IRouterDatagrams& lines) {
    if (datagram.routerTime.find("syslog: ") != std::string::npos) datagram.routerTime.erase(0, 8);

    // A datagram without a sender cannot be filed or answered.
    if (datagram.sourceAddress.empty()) return;

    const SourceLookup lookup = m_sources.FindSource(datagram.sourceAddress);
    if (!lookup.found && lookup.index >= 0) m_sources.Claim(lookup.index, datagram.sourceAddress);
    // With every slot taken the line is still handed on, its sender filed nowhere.
    if (lookup.index >= 0) m_sources[lookup.index].relayed = datagram.relayed;
    if (datagram.facility != kRouterFacility) {
        ++m_counters.rejectedFacility;
        return;
    }
    lines.Take(datagram);
}

}  // namespace torvane
