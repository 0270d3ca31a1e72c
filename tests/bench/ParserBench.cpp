// SPDX-License-Identifier: GPL-3.0-or-later
// Costs on the intake's hot path: parsing a signed alert line (with and without the clock
// check) and a query, the memory of time codes, and decoding the header of a full-size
// datagram.
#include <benchmark/benchmark.h>

#include "intake/AlertLineParser.h"
#include "intake/ReplayMemory.h"
#include "tools/RouterLines.h"
#include "intake/SyslogHeader.h"
#include "fakes/FakeClock.h"
#include "fakes/RecordingNotices.h"

using namespace torvane;

namespace {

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
        state.m_ipCode = "C0A8010A";
        state.m_macCode = "001A2B3C4D5E";
    }
};

void ParseSignedAlert(benchmark::State& s) {
    Fixture f(
        "[c=ATK][v1=W->L][v2=Nimda.A][v3=Block][v4=H] SID=1001, AttackType=Worm, S:R=TCP, "
        "203.0.113.5:4444->192.168.1.10:445]");
    for (auto _ : s) {
        f.parser.ParseAlertLine(f.slot, f.datagram);
        f.notices.calls.clear();
    }
}
BENCHMARK(ParseSignedAlert);

// The same with the clock check on: one look in the memory of time codes per line.
void ParseSignedAlertClockChecked(benchmark::State& s) {
    Fixture f(
        "[c=ATK][v1=W->L][v2=Nimda.A][v3=Block][v4=H] SID=1001, AttackType=Worm, S:R=TCP, "
        "203.0.113.5:4444->192.168.1.10:445]");
    f.timeCheck.m_enabled = true;
    for (auto _ : s) {
        f.parser.ParseAlertLine(f.slot, f.datagram);
        f.notices.calls.clear();
    }
}
BENCHMARK(ParseSignedAlertClockChecked);

// A memory holding a day of time codes (the most a router can sign) judging one of them.
void ReplayMemorySeeInAFullDay(benchmark::State& s) {
    ReplayMemory memory;
    ReplayMemory::Key key{};
    for (std::uint32_t i = 0; i < 86400; ++i) {
        for (int b = 0; b < 4; ++b)
            key[static_cast<std::size_t>(b)] = static_cast<unsigned char>(i >> (8 * b));
        memory.See(key, 1000, 100000);
    }
    std::uint32_t i = 0;
    for (auto _ : s) {
        i = (i + 7919) % 86400;
        for (int b = 0; b < 4; ++b)
            key[static_cast<std::size_t>(b)] = static_cast<unsigned char>(i >> (8 * b));
        benchmark::DoNotOptimize(memory.See(key, 1000, 100000));
    }
}
BENCHMARK(ReplayMemorySeeInAFullDay);

void ParseIdentityQuery(benchmark::State& s) {
    Fixture f("[c=CMD][s=ID]");
    for (auto _ : s) {
        f.parser.ParseAlertLine(f.slot, f.datagram);
        f.sender.sent.clear();
    }
}
BENCHMARK(ParseIdentityQuery);

void DecodeDatagram1500Bytes(benchmark::State& s) {
    std::string text = "<134>May 14 07:41:48 gateway: [Alert]";
    text.resize(1500, 'x');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (auto _ : s) {
        SyslogDatagram d;
        benchmark::DoNotOptimize(DecodeDatagram(bytes, text.size(), "192.0.2.1", 514, d));
        benchmark::DoNotOptimize(d.message.data());
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations()) * 1500);
}
BENCHMARK(DecodeDatagram1500Bytes);

}  // namespace

BENCHMARK_MAIN();
