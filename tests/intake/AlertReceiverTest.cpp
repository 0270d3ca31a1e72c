// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "text/TextCut.h"
#include "history/HistoryLog.h"
#include "engine/LineGate.h"
#include "intake/AlertReceiver.h"
#include "tools/RouterLines.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/FakeUdpSocket.h"
#include "fakes/RecordingNotices.h"
#include "fakes/ScreenedGate.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// The receiver wired to fakes, draining into the engine's gate. The tests drain by hand; the
// arrival call only counts here (the engine's drain and its slices are tested with the engine).
class ReceiverTest : public ::testing::Test {
protected:
    // The clock is fixed at May 14 2009, 07:41:48 so that tests can expect that router time as
    // literal text. The arrival call is installed before the socket opens, so no datagram can come
    // in without it.
    void SetUp() override {
        clock.SetLocal({2009, 5, 14, 7, 41, 48});
        receiver.m_socket.SetArrivalCall([this] { ++handled; });
        ASSERT_EQ(receiver.OpenSocket(514), SocketError::None);
    }

    // One clock reading goes into both the syslog header and the signed head, so the two times in
    // a datagram agree. The head is made from the same router object the receiver was given.
    // Facility 16 is the default because it is the one whose text gets parsed.
    std::string AlertDatagram(const std::string& name, int facility = 16) {
        sim::AlertFields f;
        f.name = name;
        const CivilTime now = clock.ToLocal(clock.NowUnix());
        return sim::SyslogText(facility, now, sim::AlertLine(sim::SignedHead(router, now), f));
    }
    std::vector<std::string> ComposedNames() const {
        std::vector<std::string> names;
        for (const auto& c : notices.calls)
            names.push_back(c.alert.name);
        return names;
    }

    FakeClock clock;
    FakeEventLoop loop{clock};
    FakeUdpSocket socket;
    TimeCheckSettings timeCheck;
    RouterValues router;
    RecordingNotices notices;
    int interval = 0;
    struct : ILineOutcomes {
        void Take(const LineOutcome&) override {}
    } outcomes;
    AlertReceiver receiver{{socket, loop, clock}};
    ScreenedGate gate{{clock, loop, notices, outcomes, receiver.m_socket, timeCheck, router, interval}};
    int handled = 0;
};

TEST_F(ReceiverTest, OneDrainTakesQueuedDatagramsInOrderAndLaterMessagesDoNothing) {
    socket.Arrive(AlertDatagram("first"));
    socket.Arrive(AlertDatagram("second"));
    socket.Arrive(AlertDatagram("third"));
    EXPECT_EQ(loop.postedCalls, 1u) << "one arrival call when the queue turned non-empty";
    EXPECT_TRUE(receiver.m_socket.m_hasPending);

    receiver.DrainAll(gate);
    loop.RunUntilIdle();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(ComposedNames(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(receiver.m_socket.m_hasPending);
    EXPECT_TRUE(receiver.m_socket.m_pending.Empty());
}

TEST_F(ReceiverTest, EmptyQueueEndsTheSliceAtOnceWithoutTouchingTheTable) {
    const std::int64_t start = clock.MonotonicMs();
    EXPECT_FALSE(receiver.DrainSlice(gate));
    EXPECT_EQ(clock.MonotonicMs(), start);
    EXPECT_EQ(loop.waits, 0);
    EXPECT_FALSE(receiver.m_sources.FindSource("192.168.1.1").found);
    EXPECT_EQ(receiver.m_sources.FindSource("x").index, 0);
}

TEST_F(ReceiverTest, FilesSendersAndParsesOnlyFacility16) {
    socket.Arrive(AlertDatagram("not parsed", 1), "10.0.0.1");
    socket.Arrive(AlertDatagram("a"), "10.0.0.2");
    socket.Arrive(AlertDatagram("b"), "10.0.0.2");
    receiver.DrainAll(gate);
    loop.RunUntilIdle();
    EXPECT_EQ(ComposedNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(receiver.m_sources[0].key, "10.0.0.1") << "every facility claims a slot";
    EXPECT_EQ(receiver.m_sources[1].key, "10.0.0.2");
    EXPECT_EQ(receiver.m_sources[2].key, "") << "the same address uses the same slot";
}

TEST_F(ReceiverTest, SyslogPrefixIsRemovedFromTheRouterTime) {
    const CivilTime now = clock.ToLocal(clock.NowUnix());
    const std::string line = sim::AlertLine(sim::SignedHead(router, now), {});
    socket.Arrive("<134>syslog: May 14 07:41:48 gateway: " + line);
    receiver.DrainAll(gate);
    loop.RunUntilIdle();
    ASSERT_EQ(notices.calls.size(), 1u);
    EXPECT_EQ(notices.calls[0].alert.routerTime, "May 14 07:41:48");
}

TEST_F(ReceiverTest, RelayedDatagramIsFiledAndAnsweredUnderTheFirstSender) {
    const CivilTime now = clock.ToLocal(clock.NowUnix());
    const std::string query = sim::IdentityQuery(sim::SignedHead(router, now));
    // Unpinned, a relay-named host is answered only on a subnet of the workstation's.
    gate.ownSubnets = OwnIpv4Subnets({{"eth0", {}, {"10.1.1.5"}, {24}}});
    socket.Arrive(sim::RelayPrefix("10.1.1.1", 514) + sim::SyslogText(16, now, query), "192.168.1.1");
    receiver.DrainAll(gate);
    loop.RunUntilIdle();
    EXPECT_EQ(receiver.m_sources[0].key, "10.1.1.1");
    EXPECT_TRUE(receiver.m_sources[0].relayed);
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(socket.sent[0].address, "10.1.1.1");
    EXPECT_EQ(socket.sent[0].port, 56415);
}

TEST_F(ReceiverTest, DropsBrokenDatagramsBeforeQueueing) {
    socket.Arrive("");
    socket.Arrive("no angle brackets");
    socket.Arrive("[RIP= RPORT=514]<134>May 14 07:41:48 gw m");
    socket.Arrive("[RIP=10.0.0.1 RPORT=99999]<134>May 14 07:41:48 gw m");
    socket.incoming.push_back({ReceiveStatus::Truncated, "", "", 0});
    socket.incoming.push_back({ReceiveStatus::Error, "", "", 0});
    receiver.m_socket.OnReceive();
    EXPECT_EQ(loop.postedCalls, 0u);
    EXPECT_TRUE(receiver.m_socket.m_pending.Empty());
}

TEST_F(ReceiverTest, DatagramWithoutSenderAddressIsDroppedWithoutStallingTheDrain) {
    socket.Arrive(AlertDatagram("nobody"), "");
    socket.Arrive(AlertDatagram("somebody"), "10.0.0.3");
    receiver.DrainAll(gate);
    loop.RunUntilIdle();
    EXPECT_EQ(ComposedNames(), (std::vector<std::string>{"somebody"}));
    EXPECT_EQ(receiver.m_sources[0].key, "10.0.0.3");
}

TEST_F(ReceiverTest, SenderBeyondTheFullTableIsStillParsedButNotStored) {
    for (int i = 0; i < SourceTable::kSlots; ++i)
        receiver.m_sources.Claim(i, "10.0.1." + std::to_string(i));
    socket.Arrive(AlertDatagram("from a 256th sender"), "172.16.0.1");
    receiver.DrainAll(gate);
    loop.RunUntilIdle();
    EXPECT_EQ(ComposedNames(), (std::vector<std::string>{"from a 256th sender"}));
    EXPECT_FALSE(receiver.m_sources.FindSource("172.16.0.1").found);
}

}  // namespace

namespace {

// A CR, LF, NUL, DEL or high byte anywhere in a router line, the router time included,
// never reaches a history line: two alerts must not become three lines of the file.
TEST_F(ReceiverTest, EveryHistoryFieldHoldsPrintableBytesOnly) {
    // Single bytes, the history file's separator, which would split a line into more fields, and
    // a right-to-left override and a line separator, which would turn or break it on screen.
    const std::string bad[] = {"\r", "\n", std::string(1, '\0'), "\x7f", "\xff", "][", "\xE2\x80\xAE", "\xE2\x80\xA8"};
    const char* fields[] = {"routerTime", "sid", "attackType", "name", "severity", "source", "destination", "action"};
    for (const std::string& x : bad) {
        for (const std::string field : fields) {
            SCOPED_TRACE(field + " holding " + QuotableText(x));
            sim::AlertFields f;
            if (field == "sid") f.sid = "10" + x + "01";
            if (field == "attackType") f.attackType = "Wo" + x + "rm";
            if (field == "name") f.name = "Nim" + x + "da";
            if (field == "severity") f.severity = "H" + x;
            if (field == "source") f.source = "203.0.113.5" + x + ":4444";
            if (field == "destination") f.destination = "192.168.1.10:" + x + "445";
            if (field == "action") f.action = "Bl" + x + "ock";
            const CivilTime now = clock.ToLocal(clock.NowUnix());
            std::string datagram = sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(router, now), f));
            if (field == "routerTime") datagram.insert(datagram.find(':') - 2, "1" + x + "\r\n");
            notices.calls.clear();
            socket.Arrive(datagram);
            receiver.DrainAll(gate);
            loop.RunUntilIdle();
            ASSERT_EQ(notices.calls.size(), 1u) << "the alert is still accepted";
            const std::string line = HistoryLine(notices.calls[0].alert);
            for (const char c : line)
                EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << "byte " << static_cast<int>(static_cast<unsigned char>(c));
            EXPECT_EQ(ReadHistoryLine(line), HistoryEntryOf(notices.calls[0].alert)) << "nine fields, each in place";
        }
    }
}

}  // namespace
