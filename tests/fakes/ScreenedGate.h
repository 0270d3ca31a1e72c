// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <vector>

#include "engine/LineGate.h"
#include "intake/LineScreen.h"

namespace torvane::test {

// The intake's screen and the engine's gate on one thread, as they run on a socket without a
// reader thread: a datagram in, its one outcome out (from the screen for a line it drops or
// answers, else from the gate). Before each datagram the screen takes its
// rules from the values referred to and the members below, so a test changes them in place.
struct ScreenedGate : IRouterDatagrams {
    struct Services {
        const IClock& clock;
        ITimers& timers;
        INoticeMaker& notices;
        ILineOutcomes& outcomes;
        IDatagramSender& sender;
        const TimeCheckSettings& timeCheck;
        const RouterValues& router;
        const int& interval;
    };
    explicit ScreenedGate(Services s)
        : gate({s.interval, s.clock, s.timers, s.notices, s.outcomes, judged, alertNotices, blockNotices}),
          screen({s.clock, s.sender, gate, &judged, &s.outcomes}),
          m_timeCheck(s.timeCheck),
          m_router(s.router) {}

    void Take(const SyslogDatagram& datagram) override {
        screen.SetRules({.router = m_router,
                         .timeCheck = m_timeCheck,
                         .pin = pin,
                         .blockNotices = blockNotices,
                         .identity = identity,
                         .ownSubnets = ownSubnets});
        screen.Take(datagram);
    }
    IntakeCounters Counters() const { return gate.Counters() + screen.Counters(); }

    RouterPin pin;
    HostIdentity identity;
    std::vector<Ipv4Subnet> ownSubnets;
    JudgedSoFar judged;
    bool alertNotices = true;  // the notice switches, as the settings would hold them
    bool blockNotices = true;
    LineGate gate;
    LineScreen screen;

private:
    const TimeCheckSettings& m_timeCheck;
    const RouterValues& m_router;
};

}  // namespace torvane::test
