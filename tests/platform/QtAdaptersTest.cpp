// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <thread>

#include "platform/posix/PosixUdpSocket.h"
#include "platform/qt/QtCallPoster.h"
#include "platform/qt/QtUdpSocket.h"

using namespace torvane;

namespace {

int g_argc = 1;
char g_arg0[] = "qt_adapters_tests";
char* g_argv[] = {g_arg0, nullptr};

class QtAdapters : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) app = new QCoreApplication(g_argc, g_argv);
    }
    static inline QCoreApplication* app = nullptr;
};

// Calls, also those posted from another thread, run on this thread in the order posted; a
// call posted by a running call waits for the next turn of the loop.
TEST_F(QtAdapters, PostedCallsReachThisThreadInOrder) {
    QtCallPoster poster;
    std::vector<std::string> seen;
    const auto mainThread = std::this_thread::get_id();
    poster.PostCall([&] {
        seen.push_back("first");
        poster.PostCall([&] { seen.push_back("posted by the first"); });
    });
    // The join puts this call in the queue behind "first" before the loop turns, which fixes the
    // expected order. seen needs no lock, since the thread only posts and the call itself runs
    // here.
    std::thread([&] {
        poster.PostCall([&] { seen.push_back(std::this_thread::get_id() == mainThread ? "call" : "call elsewhere"); });
    }).join();
    EXPECT_TRUE(seen.empty()) << "posting never runs the call at once";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "call"})) << "the call posted by a call waits for the next turn";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "call", "posted by the first"}));
}

// A call still queued when its poster goes is dropped, not run on a dead object.
TEST_F(QtAdapters, CallsQueuedForAPosterThatWentAreDropped) {
    int ran = 0;
    {
        // The inner scope destroys the poster with its call still queued; ran outlives both.
        QtCallPoster poster;
        poster.PostCall([&] { ++ran; });
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, 0);
}

TEST_F(QtAdapters, UdpReadinessArrivesThroughTheEventLoop) {
    QtUdpSocket socket;
    int notifications = 0;
    ASSERT_EQ(socket.Open(0,
                          [&] {
                              unsigned char buffer[1500];
                              // Reads until Receive has nothing more, so several datagrams behind
                              // one notification would all be counted.
                              while (socket.Receive(buffer, sizeof buffer).status == ReceiveStatus::Ok)
                                  ++notifications;
                          }),
              SocketError::None);
    PosixUdpSocket peer;
    ASSERT_EQ(peer.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    const unsigned char bytes[] = "<134>x y z";
    // The - 1 leaves out the closing null, so 10 bytes are sent.
    ASSERT_TRUE(peer.SendTo(bytes, sizeof bytes - 1, socket.LocalPort(), "127.0.0.1"));
    QElapsedTimer elapsed;
    elapsed.start();
    // The wait ends with the first datagram; the 30 second limit turns a missing notification into
    // a failed check instead of a hang.
    while (notifications == 0 && elapsed.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1000);
    EXPECT_EQ(notifications, 1);
}

// The socket bound before the event loop existed answers the first Open of its port and is
// read through the loop; an early failure is that Open's answer, without a second bind.
TEST_F(QtAdapters, TheFirstOpenTakesTheEarlyBind) {
    PosixUdpSocket early;
    ASSERT_EQ(early.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    const std::uint16_t port = early.LocalPort();
    QtUdpSocket socket;
    socket.TakeEarlyBind(early, port, SocketError::None);
    EXPECT_EQ(early.Fd(), -1) << "taken over";
    int notifications = 0;
    ASSERT_EQ(socket.Open(port,
                          [&] {
                              unsigned char buffer[1500];
                              while (socket.Receive(buffer, sizeof buffer).status == ReceiveStatus::Ok)
                                  ++notifications;
                          }),
              SocketError::None);
    EXPECT_EQ(socket.LocalPort(), port);
    PosixUdpSocket peer;
    ASSERT_EQ(peer.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    const unsigned char bytes[] = "<134>x y z";
    ASSERT_TRUE(peer.SendTo(bytes, sizeof bytes - 1, port, "127.0.0.1"));
    QElapsedTimer elapsed;
    elapsed.start();
    while (notifications == 0 && elapsed.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1000);
    EXPECT_EQ(notifications, 1);

    PosixUdpSocket none;
    QtUdpSocket failed;
    failed.TakeEarlyBind(none, 514, SocketError::AddressInUse);
    EXPECT_EQ(failed.Open(514, [] {}), SocketError::AddressInUse);
    EXPECT_EQ(failed.LocalPort(), 0) << "not bound again";
    EXPECT_EQ(failed.Open(0, [] {}), SocketError::None) << "a later Open binds";
}

}  // namespace
