// SPDX-License-Identifier: GPL-3.0-or-later
// Costs on the intake's hot path: parsing a signed alert line and a query, and decoding
// the header of a full-size datagram.
#include <benchmark/benchmark.h>

#include "intake/AlertLineParser.h"
#include "tools/RouterLines.h"
#include "intake/SyslogHeader.h"
#include "fakes/FakeClock.h"
#include "fakes/RecordingNotices.h"

using namespace torvane;

namespace {

// The parser is built from the members above it, so they must stay declared before it. The signed
// message is made once in the constructor, which keeps signing out of the measured loops.
struct Fixture {
    test::FakeClock clock;
    ReceiverState state;
    TimeCheckSettings timeCheck;
    RouterValues router;
    test::RecordingSender sender;
    test::RecordingNotices notices;
    AlertLineParser parser{state, timeCheck, router, clock, sender, notices};
    SourceEntry slot;
    SyslogDatagram datagram;

    explicit Fixture(const std::string& tail) {
        datagram.message = sim::SignedHead(router, clock.ToLocal(clock.NowUnix())) + tail;
        datagram.sourceAddress = "192.168.1.1";
        state.m_strIpCode = "C0A8010A";
        state.m_strMacCode = "001A2B3C4D5E";
    }
};

void BM_ParseAlertLine_Alert(benchmark::State& s) {
    Fixture f(
        "[c=ATK][v1=W->L][v2=Nimda.A][v3=Block][v4=H] SID=1001, AttackType=Worm, S:R=TCP, "
        "203.0.113.5:4444->192.168.1.10:445]");
    for (auto _ : s) {
        f.parser.ParseAlertLine(f.slot, f.datagram);
        // Emptied on each pass so the recorded notices don't pile up over the run; the clearing is
        // part of the measured time.
        f.notices.calls.clear();
    }
}
BENCHMARK(BM_ParseAlertLine_Alert);

// Measures the query path, where the output to empty between passes is the recording sender's.
void BM_ParseAlertLine_IdentityQuery(benchmark::State& s) {
    Fixture f("[c=CMD][s=ID]");
    for (auto _ : s) {
        f.parser.ParseAlertLine(f.slot, f.datagram);
        f.sender.sent.clear();
    }
}
BENCHMARK(BM_ParseAlertLine_IdentityQuery);

void BM_DecodeDatagram_1500Bytes(benchmark::State& s) {
    std::string text = "<134>May 14 07:41:48 gateway: [Alert]";
    // Pads the 37-character start with 1,463 letters to reach the full size.
    text.resize(1500, 'x');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (auto _ : s) {
        // A new datagram each pass, so none starts with storage left from the one before.
        SyslogDatagram d;
        benchmark::DoNotOptimize(DecodeDatagram(bytes, text.size(), "192.0.2.1", 514, d));
        benchmark::DoNotOptimize(d.message.data());
    }
    // Lets the library report bytes per second beside the time per pass.
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations()) * 1500);
}
BENCHMARK(BM_DecodeDatagram_1500Bytes);

}  // namespace

BENCHMARK_MAIN();
