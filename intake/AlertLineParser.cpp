// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/AlertLineParser.h"

namespace torvane {

RouterLine AlertLineParser::Read(const SyslogDatagram& datagram, const RouterValues& router,
                                 const TimeCheckSettings& timeCheck, const IClock& clock, bool headWhenRefused) {
    RouterLine line = ReadRouterLine(datagram, router, timeCheck, clock, m_cipher, headWhenRefused);
    // A stale time code is refused by the clock already; a current one must not have been
    // seen long before.
    if (line.signature == LineSignature::Signed && line.clock == ClockVerdict::Current) {
        const ReplayMemory::Sight sight = m_replays.See(line.token, clock.NowUnix(), line.expiresUnix);
        if (sight == ReplayMemory::Sight::Replay || sight == ReplayMemory::Sight::Full)
            line.signature = LineSignature::Replayed;
    }
    return line;
}

}  // namespace torvane
