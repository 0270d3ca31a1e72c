// SPDX-License-Identifier: GPL-3.0-or-later
// The alert-line parser, the intake's screen and the engine's gate on arbitrary messages. The first byte picks the
// set-up: with its low bit set the message starts with a genuine signed head, so the fuzzer
// reaches every kind and every cut behind the token check; bit 1 opens a block first, bit 2
// switches attack notices off, bit 3 turns the clock check on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/LineGate.h"
#include "tools/RouterLines.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/RecordingNotices.h"
#include "fakes/ScreenedGate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    if (size < 1) return 0;
    static test::FakeClock clock;
    static const RouterValues router;
    static const std::string head = sim::SignedHead(router, clock.ToLocal(clock.NowUnix()));

    struct : ILineOutcomes {
        void Take(const LineOutcome&) override {}
    } outcomes;
    TimeCheckSettings timeCheck;
    timeCheck.m_enabled = (data[0] >> 3) & 1;
    const int interval = 10;
    test::FakeEventLoop loop{clock};
    test::RecordingSender sender;
    test::RecordingNotices notices;
    test::ScreenedGate gate({clock, loop, notices, outcomes, sender, timeCheck, router, interval});
    gate.identity = {.cpuCode = "", .macCode = "001A2B3C4D5E", .ipCode = "C0A8010A"};
    gate.alertNotices = (data[0] >> 2) & 1;
    if ((data[0] >> 1) & 1) {
        RouterLine block;
        block.signature = LineSignature::Signed;
        block.alert.category = "BLK";
        gate.gate.Judge(block);
    }

    SyslogDatagram d;
    d.message.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) d.message = head + d.message;
    d.sourceAddress = "192.168.1.1";
    gate.Take(d);
    for (const auto& s : sender.sent)
        if (s.bytes.size() < 4 ||
            s.bytes.size() - 4 != (static_cast<unsigned char>(s.bytes[2]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(s.bytes[3])) << 8))
            __builtin_trap();
    return 0;
}
