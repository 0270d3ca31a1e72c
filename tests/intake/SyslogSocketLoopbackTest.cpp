#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "intake/SyslogSocket.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeEventLoop.h"
#include "platform/posix/PosixUdpSocket.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// A real socket on a loopback port of its own; the test drives readiness with poll().
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(syslog.Open(0), SocketError::None);
        port = real.LocalPort();
        ASSERT_NE(port, 0);
        ASSERT_EQ(peer.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    }
    void Send(const std::string& bytes) {
        ASSERT_TRUE(peer.SendTo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), port, "127.0.0.1"));
    }
    // Waits up to 2 s for readiness, then reads what is there.
    bool PollOnce() {
        pollfd pfd{real.Fd(), POLLIN, 0};
        if (::poll(&pfd, 1, 2000) <= 0) return false;
        real.NotifyReadable();
        return true;
    }

    FakeClock clock;
    FakeEventLoop loop{clock};
    PosixUdpSocket real;
    PosixUdpSocket peer;
    SyslogSocket syslog{real, loop, loop, clock};
    std::uint16_t port = 0;
};

TEST_F(LoopbackTest, DatagramOf1500BytesIsTakenWholeAndALongerOneDropped) {
    const std::string header = "<134>May 14 07:41:48 gw ";
    Send(header + std::string(1500 - header.size(), 'a'));
    Send(header + std::string(1501 - header.size(), 'b'));
    Send(header + "after");
    while (syslog.m_pending.size() < 2 && PollOnce()) {
    }
    ASSERT_EQ(syslog.m_pending.size(), 2u);
    EXPECT_EQ(syslog.m_pending[0]->message, std::string(1500 - header.size(), 'a'));
    EXPECT_EQ(syslog.m_pending[1]->message, "after");
    EXPECT_EQ(syslog.m_pending[0]->sourceAddress, "127.0.0.1");
    EXPECT_EQ(syslog.m_pending[0]->sourcePort, peer.LocalPort());
    EXPECT_EQ(loop.posted.size(), 2u);
}

TEST_F(LoopbackTest, ReadsWhatTheLoggerClientSends) {
    if (std::system("command -v logger >/dev/null 2>&1") != 0) GTEST_SKIP() << "util-linux logger not installed";
    const std::string command = "logger --rfc3164 -d -n 127.0.0.1 -P " + std::to_string(port) +
                                " -p local0.info -t gateway 'hello [Alert] world'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(PollOnce());
    ASSERT_EQ(syslog.m_pending.size(), 1u);
    const SyslogDatagram& d = *syslog.m_pending[0];
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(d.facility, 16);
    EXPECT_EQ(d.syslogSeverity, 6);
    EXPECT_EQ(d.routerTime.size(), 15u) << d.routerTime;  // "Dec 15 03:56:42"
    EXPECT_EQ(d.hostTag, std::string(host).substr(0, std::string(host).find('.')));
    EXPECT_EQ(d.message, "gateway: hello [Alert] world");
    EXPECT_EQ(d.relayed, 0);
}

TEST_F(LoopbackTest, AnswersLeaveFromTheListeningPort) {
    PosixUdpSocket router;
    ASSERT_EQ(router.OpenOn("127.0.0.5", 0, nullptr), SocketError::None);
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

TEST(PosixUdpSocketTest, ReportsAPortInUse) {
    PosixUdpSocket first, second;
    ASSERT_EQ(first.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    EXPECT_EQ(second.OpenOn("127.0.0.1", first.LocalPort(), nullptr), SocketError::AddressInUse);
}

}  // namespace
