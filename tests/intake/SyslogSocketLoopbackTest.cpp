// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "router/RouterProtocol.h"
#include "engine/LineGate.h"
#include "intake/AlertReceiver.h"
#include "intake/SyslogSocket.h"
#include "tools/RouterLines.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/RecordingNotices.h"
#include "fakes/ScreenedGate.h"
#include "platform/posix/PosixUdpSocket.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// A real socket on a loopback port of its own; the test drives readiness with poll().
class LoopbackTest : public ::testing::Test {
protected:
    // Opens the syslog socket on port 0, so the kernel picks a free port, and reads the number
    // back for the senders. The peer gets a loopback port of its own, which the size test compares
    // with the recorded sender port. A failed ASSERT here ends SetUp, and gtest then leaves out
    // the test body.
    void SetUp() override {
        // The call does nothing and the tests of this fixture do not run the loop, so what is read
        // stays in m_pending for the checks.
        syslog.SetArrivalCall([] {});
        ASSERT_EQ(syslog.Open(0), SocketError::None);
        port = real.LocalPort();
        ASSERT_NE(port, 0);
        ASSERT_EQ(peer.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    }
    // Sends one datagram to the current value of port, so a test that moves the socket has to
    // update port first. A failed ASSERT leaves only this helper: the failure is recorded, but the
    // calling test goes on.
    void Send(const std::string& bytes) {
        ASSERT_TRUE(peer.SendTo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), port, "127.0.0.1"));
    }
    // Waits up to 2 s for readiness, then reads what is there.
    bool PollOnce() {
        // The descriptor is asked for on each call, so a poll after Rebind watches the one the
        // socket has then.
        pollfd pfd{real.Fd(), POLLIN, 0};
        // poll gives 0 on timeout and -1 on error; both count as nothing to read, which also ends
        // a caller's loop instead of letting it hang.
        if (::poll(&pfd, 1, 2000) <= 0) return false;
        // Nothing else reports readiness in this fixture; this call makes the syslog socket read
        // into its queue.
        real.NotifyReadable();
        return true;
    }

    // Members are built in this order and destroyed in reverse. The loop takes the clock, and
    // syslog takes real, loop, clock and counters, so these have to stay above it.
    FakeClock clock;
    FakeEventLoop loop{clock};
    PosixUdpSocket real;
    PosixUdpSocket peer;
    IntakeCounters counters;
    SyslogSocket syslog{real, loop, clock, counters};
    std::uint16_t port = 0;
};

// Holds the limit between two neighbouring sizes, and sends a short datagram last to show that the
// dropped one does not stop the reading.
TEST_F(LoopbackTest, DatagramOf1500BytesIsTakenWholeAndALongerOneDropped) {
    // The header counts toward the size. It is 24 bytes long, so 1476 characters of text make a
    // datagram of 1500 bytes and 1477 make one of 1501.
    const std::string header = "<134>May 14 07:41:48 gw ";
    Send(header + std::string(1500 - header.size(), 'a'));
    Send(header + std::string(1501 - header.size(), 'b'));
    Send(header + "after");
    // One readiness report may bring one datagram or several, so this goes on until two are queued
    // or a poll finds nothing for 2 s.
    while (syslog.m_pending.Size() < 2 && PollOnce()) {
    }
    ASSERT_EQ(syslog.m_pending.Size(), 2u);
    EXPECT_EQ(syslog.m_pending[0].message, std::string(1500 - header.size(), 'a'));
    EXPECT_EQ(syslog.m_pending[1].message, "after");
    EXPECT_EQ(syslog.m_pending[0].sourceAddress, "127.0.0.1");
    EXPECT_EQ(syslog.m_pending[0].sourcePort, peer.LocalPort());
    // The loop is not run between the reads, so the queue does not empty and the second entry must
    // not post another call.
    EXPECT_EQ(loop.postedCalls, 1u) << "one call while the queue stays non-empty";
}

// Uses the system's logger as an independent sender, so the parser is held against a header that
// another program writes, not only against strings made up here.
TEST_F(LoopbackTest, ReadsWhatTheLoggerClientSends) {
    if (std::system("command -v logger >/dev/null 2>&1") != 0) GTEST_SKIP() << "util-linux logger not installed";
    // -d sends over UDP and --rfc3164 picks the older header, whose time has no year. The tag
    // given with -t goes in front of the text, hence "gateway: " in the expected message.
    const std::string command = "logger --rfc3164 -d -n 127.0.0.1 -P " + std::to_string(port) +
                                " -p local0.info -t gateway 'hello [Alert] world'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(PollOnce());
    ASSERT_EQ(syslog.m_pending.Size(), 1u);
    const SyslogDatagram& d = syslog.m_pending[0];
    // The buffer starts zeroed and gethostname is told one byte less than its size, so the name
    // ends in a zero byte even when it is cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // local0.info travels as priority 134, which is facility * 8 + severity: 134 / 8 gives 16 and
    // leaves 6.
    EXPECT_EQ(d.facility, 16);
    EXPECT_EQ(d.syslogSeverity, 6);
    EXPECT_EQ(d.routerTime.size(), 15u) << d.routerTime;  // "Dec 15 03:56:42"
    // Only the part of the host name before the first dot is expected. Without a dot, find returns
    // npos and substr keeps the whole name.
    EXPECT_EQ(d.hostTag, std::string(host).substr(0, std::string(host).find('.')));
    EXPECT_EQ(d.message, "gateway: hello [Alert] world");
    EXPECT_FALSE(d.relayed);
}

// Sends through the syslog socket and looks at the port the receiver sees; a separate socket for
// answers would show a different one.
TEST_F(LoopbackTest, AnswersLeaveFromTheListeningPort) {
    PosixUdpSocket router;
    // On Linux the whole 127.x.x.x range is local without any setup, so the router can have an
    // address that differs from the peer's.
    ASSERT_EQ(router.OpenOn("127.0.0.5", 0, nullptr), SocketError::None);
    // The text starts with zero bytes, so its length has to travel with it; handled as a C string
    // it would be empty instead of six bytes long.
    const unsigned char text[] = {0, 0, 2, 0, 'o', 'k'};
    ASSERT_TRUE(syslog.SendTo(text, sizeof text, router.LocalPort(), "127.0.0.5"));
    pollfd pfd{router.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 2000), 1);
    unsigned char buffer[64];
    const ReceiveResult r = router.Receive(buffer, sizeof buffer);
    ASSERT_EQ(r.status, ReceiveStatus::Ok);
    EXPECT_EQ(r.size, sizeof text);
    EXPECT_EQ(r.senderPort, port);
}

// A settings reload moves the socket: what waits unread on the old port is still queued,
// the new port receives, and a port that cannot be bound leaves the old socket listening.
TEST_F(LoopbackTest, RebindKeepsWhatWaitsAndKeepsTheOldPortOnFailure) {
    PosixUdpSocket probe;
    ASSERT_EQ(probe.OpenOn("0.0.0.0", 0, nullptr), SocketError::None);
    const std::uint16_t next = probe.LocalPort();
    // The probe has to let go of the port first, or Rebind would get AddressInUse, as it does with
    // the holder below.
    probe.Close();

    // No PollOnce follows, so the datagram still waits in the kernel when Rebind runs. It can
    // reach the queue only if Rebind reads the old socket before giving it up.
    Send("<134>May 14 07:41:48 gw: waiting on the old port");
    ASSERT_EQ(syslog.Rebind(next), SocketError::None);
    ASSERT_EQ(syslog.m_pending.Size(), 1u) << "the datagram on the old port was lost";
    EXPECT_EQ(syslog.Front().message, "waiting on the old port");
    // Emptying the queue lets the last part of the test expect exactly one entry again.
    syslog.PopFront();
    EXPECT_EQ(syslog.Listen().port, next);
    EXPECT_EQ(real.LocalPort(), next);

    // Another socket holds the port asked for: the move fails and nothing else changes.
    PosixUdpSocket holder;
    ASSERT_EQ(holder.Open(0, nullptr), SocketError::None);
    EXPECT_EQ(syslog.Rebind(holder.LocalPort()), SocketError::AddressInUse);
    EXPECT_TRUE(syslog.IsOpen());
    EXPECT_TRUE(syslog.Listen().listening);
    EXPECT_EQ(syslog.Listen().port, next);
    // Send aims at port, which still holds the number from SetUp, so it has to follow the move.
    port = next;
    Send("<134>May 14 07:41:48 gw: still here");
    ASSERT_TRUE(PollOnce());
    ASSERT_EQ(syslog.m_pending.Size(), 1u);
    EXPECT_EQ(syslog.Front().message, "still here");
}

// The same address and port are asked for twice while the first socket stays open; the second must
// name the reason and neither share the port nor give a general error.
TEST(PosixUdpSocketTest, ReportsAPortInUse) {
    PosixUdpSocket first, second;
    ASSERT_EQ(first.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    EXPECT_EQ(second.OpenOn("127.0.0.1", first.LocalPort(), nullptr), SocketError::AddressInUse);
}

}  // namespace

namespace {

// The receiver on a real dual-stack socket: a router on ::1 is heard and answered over
// IPv6, and an IPv4 router on the same socket still reads as plain IPv4.
class DualStackTest : public ::testing::Test {
protected:
    // Sets the wall clock, connects arrivals to the gate and opens the receiver on a free port, so
    // a test only has to send a line and look at the result.
    void SetUp() override {
        clock.SetLocal({2009, 5, 14, 7, 41, 48});
        // The call hands the receiver's queue to the gate, so a datagram runs through to the
        // notices without the test touching the queue.
        receiver.m_socket.SetArrivalCall([this] { receiver.DrainAll(gate); });
        ASSERT_EQ(receiver.OpenSocket(0), SocketError::None);
        port = real.LocalPort();
        // Skipping in SetUp leaves out the test body as well, so without IPv6 the IPv4 test of
        // this fixture is skipped too.
        if (!real.Info().dualStack || peer6.OpenOn("::1", 0, nullptr) != SocketError::None)
            GTEST_SKIP() << "no IPv6 on this system";
    }
    // Takes one line the whole way: wraps it as syslog text stamped with the fake clock's time,
    // sends it, waits until the socket is readable and lets the gate handle it. The caller can
    // check notices and counters as soon as this returns.
    void SendFrom(PosixUdpSocket& from, const std::string& to, const std::string& line) {
        const std::string text = sim::SyslogText(16, clock.ToLocal(clock.NowUnix()), line);
        ASSERT_TRUE(from.SendTo(reinterpret_cast<const unsigned char*>(text.data()), text.size(), port, to));
        pollfd pfd{real.Fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&pfd, 1, 2000), 1);
        real.NotifyReadable();
        // Reading only posts the arrival call; the queue reaches the gate when the loop runs.
        loop.RunUntilIdle();
    }
    std::string Head() { return sim::SignedHead(router, clock.ToLocal(clock.NowUnix())); }

    FakeClock clock;
    FakeEventLoop loop{clock};
    PosixUdpSocket real;
    PosixUdpSocket peer6;
    TimeCheckSettings timeCheck;
    RouterValues router;
    RecordingNotices notices;
    int interval = 0;
    // The gate needs a receiver for line outcomes; these tests look at notices and counters
    // instead, so this one drops them.
    struct : ILineOutcomes {
        void Take(const LineOutcome&) override {}
    } outcomes;
    AlertReceiver receiver{{real, loop, clock}};
    // Built from the members above, receiver.m_socket among them, so it has to be declared after
    // them.
    ScreenedGate gate{{clock, loop, notices, outcomes, receiver.m_socket, timeCheck, router, interval}};
    std::uint16_t port = 0;
};

// The answer goes to kAnswerPort at the sender's address, not back to the port the query came
// from, so a second socket listens there while peer6 does the sending.
TEST_F(DualStackTest, AlertOverIPv6BecomesANoticeAndAQueryIsAnsweredOverIPv6) {
    sim::AlertFields f;
    f.name = "OverSix";
    SendFrom(peer6, "::1", sim::AlertLine(Head(), f));
    ASSERT_EQ(notices.calls.size(), 1u);
    EXPECT_EQ(notices.calls[0].alert.name, "OverSix");
    EXPECT_TRUE(receiver.m_sources.FindSource("::1").found);

    PosixUdpSocket router6;
    if (router6.OpenOn("::1", kAnswerPort, nullptr) != SocketError::None) GTEST_SKIP() << "[::1]:56415 is taken";
    // Kept in a variable because the answer is checked against the very query it belongs to.
    const std::string query = sim::IdentityQuery(Head());
    SendFrom(peer6, "::1", query);
    pollfd pfd{router6.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 2000), 1) << "no answer over IPv6";
    unsigned char buffer[1500];
    const ReceiveResult r = router6.Receive(buffer, sizeof buffer);
    ASSERT_EQ(r.status, ReceiveStatus::Ok);
    EXPECT_EQ(r.senderAddress, "::1");
    EXPECT_EQ(r.senderPort, port) << "answers leave from the listening port";
    const auto text = UnframeAnswer(buffer, r.size);
    ASSERT_TRUE(text);
    EXPECT_TRUE(sim::CheckAnswer(router, query, *text).tokenOk);
    // The alert sent first raised a notice but no answer, so the query alone is counted.
    EXPECT_EQ(gate.Counters().answered, 1u);
}

// A dual-stack socket gets IPv4 senders from the kernel in the mapped form ::ffff:a.b.c.d. The
// mapping has to be undone before the source is filed, or the same router would go by two
// different addresses.
TEST_F(DualStackTest, IPv4SendersStillReadAsPlainIPv4) {
    PosixUdpSocket peer4;
    ASSERT_EQ(peer4.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    sim::AlertFields f;
    f.name = "OverFour";
    SendFrom(peer4, "127.0.0.1", sim::AlertLine(Head(), f));
    ASSERT_EQ(notices.calls.size(), 1u);
    EXPECT_EQ(notices.calls[0].alert.name, "OverFour");
    EXPECT_TRUE(receiver.m_sources.FindSource("127.0.0.1").found) << "filed as plain IPv4, not ::ffff:127.0.0.1";
}

}  // namespace

namespace {

// Holds the kernel's own drop count against what the test can count itself: datagrams sent less
// datagrams read.
TEST(PosixUdpSocketTest, KernelDropsComeWithTheNextRead) {
    PosixUdpSocket receiver, sender;
    ASSERT_EQ(receiver.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    ASSERT_EQ(sender.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    ASSERT_GT(receiver.Info().receiveBufferBytes, 0);
    // More than any receive buffer holds, sent before anything is read.
    const std::string bytes(1400, 'x');
    const int buffered = receiver.Info().receiveBufferBytes;
    int count = 0;
    // Dividing by 1000 while sending 1400 bytes each, with 2000 more on top, makes the payload
    // alone exceed the buffer. For a buffer of 212992 bytes that is 212 + 2000 = 2212 datagrams,
    // about 3.1 million bytes. Only successful sends are counted.
    for (int i = 0; i < buffered / 1000 + 2000; ++i)
        if (sender.SendTo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), receiver.LocalPort(),
                          "127.0.0.1"))
            ++count;
    unsigned char buffer[1500];
    int read = 0;
    while (receiver.Receive(buffer, sizeof buffer).status == ReceiveStatus::Ok)
        ++read;
    ASSERT_LT(read, count) << "nothing was dropped";
    // The kernel stamps the count on datagrams queued after the drops: the next one.
    sender.SendTo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), receiver.LocalPort(),
                  "127.0.0.1");
    pollfd pfd{receiver.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 2000), 1);
    const ReceiveResult next = receiver.Receive(buffer, sizeof buffer);
    ASSERT_EQ(next.status, ReceiveStatus::Ok);
    ASSERT_TRUE(next.kernelDrops.has_value()) << "SO_RXQ_OVFL is not reported";
    // With 2212 sent and 300 read the count has to be 1912. The extra datagram is in neither
    // number, since it was sent after both were final.
    EXPECT_EQ(*next.kernelDrops, static_cast<std::uint32_t>(count - read));
}

}  // namespace

namespace {

// Batched reads on a real socket: order kept, 1500 bytes whole and 1501 marked truncated in
// their own slot, sender and drop count on every slot, a batch no larger than asked.
TEST(PosixUdpSocketTest, BatchReadKeepsOrderSizesSendersAndDropCounts) {
    PosixUdpSocket receiver, sender;
    ASSERT_EQ(receiver.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    ASSERT_EQ(sender.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    // Five datagrams for batches of at most four, so one batch cannot take them all. The oversized
    // one comes second, between two that must stay whole.
    const std::string sizes[] = {std::string(1500, 'a'), std::string(1501, 'b'), "c", std::string(700, 'd'), "e"};
    for (const std::string& s : sizes)
        ASSERT_TRUE(sender.SendTo(reinterpret_cast<const unsigned char*>(s.data()), s.size(), receiver.LocalPort(),
                                  "127.0.0.1"));
    // One block holds the four buffers: slot i starts at byte i * 1500, so slot 3 covers 4500 to
    // 5999. The slots point into the vector, which therefore must not be resized while they are in
    // use.
    std::vector<unsigned char> buffers(4 * 1500);
    ReceiveSlot batch[4];
    for (int i = 0; i < 4; ++i)
        batch[i] = ReceiveSlot{buffers.data() + i * 1500, 1500, {}};
    pollfd pfd{receiver.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 2000), 1);

    std::vector<ReceiveResult> got;
    std::vector<std::string> texts;
    for (int round = 0; round < 50 && got.size() < 5; ++round) {
        const std::size_t n = receiver.ReceiveBatch(batch, 4);
        ASSERT_LE(n, 4u);
        for (std::size_t i = 0; i < n; ++i) {
            // Copied out at once, because the next batch is written into the same four slots.
            got.push_back(batch[i].result);
            texts.emplace_back(reinterpret_cast<const char*>(batch[i].buffer), batch[i].result.size);
        }
        // An empty round waits up to 100 ms, so 50 of them give up after about 5 s and the size
        // check below reports the shortfall.
        if (n == 0) ::poll(&pfd, 1, 100);
    }
    ASSERT_EQ(got.size(), 5u);
    const ReceiveStatus statuses[] = {ReceiveStatus::Ok, ReceiveStatus::Truncated, ReceiveStatus::Ok, ReceiveStatus::Ok,
                                      ReceiveStatus::Ok};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].status, statuses[i]);
        // An absent count reads as 0, because Linux adds the count only once something has been
        // dropped.
        EXPECT_EQ(got[i].kernelDrops.value_or(0), 0u) << "nothing was dropped yet";
        // Text and sender are compared only for datagrams that came whole.
        if (statuses[i] != ReceiveStatus::Ok) continue;
        EXPECT_EQ(texts[i], sizes[i]);
        EXPECT_EQ(got[i].senderAddress, "127.0.0.1");
        EXPECT_EQ(got[i].senderPort, sender.LocalPort());
    }
    EXPECT_EQ(receiver.ReceiveBatch(batch, 4), 0u) << "nothing left";

    // Overflow the receive buffer, read it all in batches: the full ones carry the count, the
    // last of them the whole count (the kernel drops nothing once the queue has room).
    const std::string bytes(1400, 'x');
    int count = 0;
    for (int i = 0; i < receiver.Info().receiveBufferBytes / 1000 + 2000; ++i)
        if (sender.SendTo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), receiver.LocalPort(),
                          "127.0.0.1"))
            ++count;
    int read = 0;
    std::optional<std::uint32_t> reported;
    for (std::size_t n; (n = receiver.ReceiveBatch(batch, 4)) > 0;) {
        read += static_cast<int>(n);
        // A later slot overwrites an earlier one. The kernel's count only adds up, so the value
        // left at the end is the one to compare with the total.
        for (std::size_t i = 0; i < n; ++i)
            if (batch[i].result.kernelDrops) reported = batch[i].result.kernelDrops;
    }
    ASSERT_LT(read, count) << "nothing was dropped";
    ASSERT_TRUE(reported.has_value()) << "the drops are not reported in a batch";
    EXPECT_EQ(*reported, static_cast<std::uint32_t>(count - read));
}

}  // namespace
