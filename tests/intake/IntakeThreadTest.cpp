// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "intake/Intake.h"
#include "tools/RouterLines.h"
#include "fakes/FakeClock.h"
#include "platform/posix/PosixUdpSocket.h"

using namespace torvane;
using namespace torvane::test;
using namespace std::chrono_literals;

namespace {

// The event loop as the intake's thread sees it: calls posted from any thread, run here, in order.
class PostedCalls : public ICallPoster {
public:
    void PostCall(std::function<void()> call) override {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
        ++m_posted;
        m_changed.notify_all();
    }
    // Runs posted calls until done() holds or 10 s have passed; whether it holds.
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            std::deque<std::function<void()>> calls;
            {
                std::unique_lock lock(m_mutex);
                if (!m_changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + 5ms),
                                          [this] { return !m_calls.empty(); }) &&
                    std::chrono::steady_clock::now() >= deadline)
                    return done();
                calls.swap(m_calls);
            }
            for (auto& call : calls)
                call();
        }
        return true;
    }
    std::size_t Posted() {
        const std::lock_guard lock(m_mutex);
        return m_posted;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
    std::size_t m_posted = 0;
};

// The engine's side: every line passed on, by attack name, judged on the test's thread.
struct Judged : IPassedLines {
    std::vector<std::string> names;
    void Pass(RouterLine line) override { names.push_back(line.alert.name); }
};

// The intake with its own thread on a real loopback socket, and a router that sends to it.
class IntakeThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the engine does: a slice that leaves lines posts the next, until none are left.
        intake.SetArrivalCall([this] { JudgeAndPostMore(); });
        ASSERT_TRUE(intake.Threaded());
        ASSERT_EQ(intake.Open(0), SocketError::None);
        port = socket.LocalPort();
        ASSERT_EQ(router.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    }
    void JudgeAndPostMore() {
        if (intake.JudgeSlice()) loop.PostCall([this] { JudgeAndPostMore(); });
    }
    void Send(const std::string& text, std::uint16_t to) {
        ASSERT_TRUE(router.SendTo(reinterpret_cast<const unsigned char*>(text.data()), text.size(), to, "127.0.0.1"));
    }
    std::string Line(const std::string& name, bool forged, int facility = 16) {
        sim::AlertFields f;
        f.name = name;
        const CivilTime now = clock.ToLocal(clock.NowUnix());
        return sim::SyslogText(facility, now, sim::AlertLine(sim::SignedHead(RouterValues{}, now, forged), f));
    }
    // Waits until the intake has counted `count` datagrams as read or dropped by the kernel.
    bool Counted(std::uint64_t count) {
        return loop.RunUntil([&] {
            const IntakeCounters c = intake.Counters();
            return c.received + c.droppedKernel >= count;
        });
    }

    FakeClock clock;
    PostedCalls loop;
    PosixUdpSocket socket;
    PosixUdpSocket router;
    JudgedSoFar judgedSoFar;
    Judged judged;
    Intake intake{{socket, loop, clock}, judged, judgedSoFar};
    std::uint16_t port = 0;
};

// Junk of every kind, read and counted on the intake's thread, never reaches the engine and
// never wakes the event loop; the genuine alert right behind it does, with one call.
TEST_F(IntakeThreadTest, ForgedFloodNeverReachesTheEngine) {
    struct Case {
        const char* what;
        std::string text;
        std::uint64_t IntakeCounters::*counted;
    } cases[] = {
        {"forged token", Line("Forged", true), &IntakeCounters::rejectedToken},
        {"no header", "no header at all", &IntakeCounters::rejectedMalformed},
        {"other facility", Line("Other", false, 17), &IntakeCounters::rejectedFacility},
        {"no [Alert]", sim::SyslogText(16, clock.ToLocal(clock.NowUnix()), "hello"), &IntakeCounters::rejectedNoAlert},
    };
    constexpr int kRounds = 40, kEach = 100;  // rounds small enough for any kernel buffer
    std::uint64_t sent = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const Case& c : cases)
            for (int i = 0; i < kEach; ++i)
                Send(c.text, port);
        sent += std::size(cases) * kEach;
        ASSERT_TRUE(Counted(sent)) << "round " << round;
    }
    const IntakeCounters counted = intake.Counters();
    EXPECT_EQ(counted.received, sent) << "nothing dropped by the kernel in rounds this small";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(counted.*c.counted, static_cast<std::uint64_t>(kRounds * kEach));
    }
    EXPECT_TRUE(judged.names.empty());
    EXPECT_EQ(loop.Posted(), 0u) << "junk costs the event loop nothing";

    Send(Line("Genuine", false), port);
    ASSERT_TRUE(loop.RunUntil([&] { return !judged.names.empty(); }));
    EXPECT_EQ(judged.names, std::vector<std::string>{"Genuine"});
    EXPECT_EQ(loop.Posted(), 1u);
    EXPECT_EQ(intake.Counters().received, sent + 1);
}

// A storm of genuine alerts: the thread decodes the first lines of each burst itself, then
// hands the batches to the decoder and reads on; once the storm is past the thread decodes
// again. Every alert reaches the engine once, in order, and is counted once.
TEST_F(IntakeThreadTest, StormOfGenuineAlertsArrivesWholeAndInOrder) {
    constexpr int kBursts = 20, kEach = 100;  // bursts small enough for any kernel buffer
    std::vector<std::string> expected;
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < kEach; ++i) {
            expected.push_back("storm" + std::to_string(expected.size()));
            Send(Line(expected.back(), false), port);
        }
        ASSERT_TRUE(loop.RunUntil([&] { return judged.names.size() >= expected.size(); })) << "burst " << burst;
        // Past the storm's hold: the next burst starts with the thread decoding.
        clock.AdvanceMs(1000);
    }
    EXPECT_EQ(judged.names, expected);
    const IntakeCounters counted = intake.Counters();
    EXPECT_EQ(counted.received, expected.size());
    EXPECT_EQ(counted.droppedKernel, 0u);
}

// A move to another port reads what waits on the old one first: every datagram sent before
// the move arrives, in order, and so does every one sent to the new port after it.
TEST_F(IntakeThreadTest, PortMoveLosesNothing) {
    PosixUdpSocket probe;
    ASSERT_EQ(probe.OpenOn("0.0.0.0", 0, nullptr), SocketError::None);
    const std::uint16_t next = probe.LocalPort();
    probe.Close();

    constexpr int kEach = 200;
    std::vector<std::string> expected;
    for (int i = 0; i < kEach; ++i) {
        expected.push_back("old" + std::to_string(i));
        Send(Line(expected.back(), false), port);
    }
    ASSERT_EQ(intake.Rebind(next), SocketError::None);
    EXPECT_EQ(intake.Listen().port, next);
    EXPECT_EQ(socket.LocalPort(), next);
    for (int i = 0; i < kEach; ++i) {
        expected.push_back("new" + std::to_string(i));
        Send(Line(expected.back(), false), next);
    }
    ASSERT_TRUE(loop.RunUntil([&] { return judged.names.size() >= expected.size(); }));
    EXPECT_EQ(judged.names, expected);
    const IntakeCounters counted = intake.Counters();
    EXPECT_EQ(counted.received, expected.size());
    EXPECT_EQ(counted.droppedKernel, 0u);

    // Ending reads what still waits; the lines handed on stay to be judged.
    Send(Line("last", false), next);
    intake.Stop();
    while (intake.JudgeSlice()) {
    }
    EXPECT_EQ(judged.names.back(), "last");
}

}  // namespace
