// SPDX-License-Identifier: GPL-3.0-or-later
// Costs on the intake's hot path: a signed alert line screened by the intake and judged by the engine's gate
// (with and without the clock check), read alone, and a query answered; the memory of time
// codes, and decoding the header of a full-size datagram.
#include <benchmark/benchmark.h>

#include "engine/LineGate.h"
#include "fakes/FakeEventLoop.h"
#include "intake/ReplayMemory.h"
#include "tools/RouterLines.h"
#include "intake/SyslogHeader.h"
#include "fakes/FakeClock.h"
#include "fakes/RecordingNotices.h"
#include "fakes/ScreenedGate.h"

using namespace torvane;

namespace {

// A composer that does no more than hand the alert on, as the one the parser used to call did.
struct QuietNotices : INoticeMaker {
    Notice ComposeNotice(AlertRecord alert, const std::string&, int) override {
        Notice notice;
        notice.alert = std::move(alert);
        return notice;
    }
    Notice ShowNotice(Notice notice) override { return notice; }
    Notice ShowMessage(const std::string&, const std::string&) override { return {}; }
    void EndBlockNotice() override {}
    void OnBlockTick(int) override {}
};

struct Fixture {
    struct NoOutcomes : ILineOutcomes {
        void Take(const LineOutcome& outcome) override { benchmark::DoNotOptimize(outcome.fate); }
    };
    test::FakeClock clock;
    test::FakeEventLoop timers{clock};
    TimeCheckSettings timeCheck;
    RouterValues router;
    int interval = 0;
    test::RecordingSender sender;
    QuietNotices notices;
    NoOutcomes outcomes;
    test::ScreenedGate gate{{clock, timers, notices, outcomes, sender, timeCheck, router, interval}};
    SyslogDatagram datagram;

    explicit Fixture(const std::string& tail) {
        datagram.message = sim::SignedHead(router, clock.ToLocal(clock.NowUnix())) + tail;
        datagram.sourceAddress = "192.168.1.1";
        gate.identity = {.cpuCode = "", .macCode = "001A2B3C4D5E", .ipCode = "C0A8010A"};
    }
};

void ParseSignedAlert(benchmark::State& s) {
    Fixture f(
        "[c=ATK][v1=W->L][v2=Nimda.A][v3=Block][v4=H] SID=1001, AttackType=Worm, S:R=TCP, "
        "203.0.113.5:4444->192.168.1.10:445]");
    for (auto _ : s) {
        f.gate.Take(f.datagram);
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
        f.gate.Take(f.datagram);
    }
}
BENCHMARK(ParseSignedAlertClockChecked);

// The parser alone: the datagram read as a router line, nothing decided.
void ReadLineAlone(benchmark::State& s) {
    Fixture f(
        "[c=ATK][v1=W->L][v2=Nimda.A][v3=Block][v4=H] SID=1001, AttackType=Worm, S:R=TCP, "
        "203.0.113.5:4444->192.168.1.10:445]");
    AlertLineParser parser;
    for (auto _ : s)
        benchmark::DoNotOptimize(parser.Read(f.datagram, f.router, f.timeCheck, f.clock));
}
BENCHMARK(ReadLineAlone);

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
        f.gate.Take(f.datagram);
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
