// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "platform/posix/PosixUdpSocket.h"
#include "platform/qt/QtMessageQueue.h"
#include "platform/qt/QtMessagePump.h"
#include "platform/qt/QtUdpSocket.h"

using namespace torvane;

namespace {

int argc = 1;
char arg0[] = "qt_adapters_tests";
char* argv[] = {arg0, nullptr};

class QtAdapters : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) app = new QCoreApplication(argc, argv);
    }
    static inline QCoreApplication* app = nullptr;
};

TEST_F(QtAdapters, PostedMessagesReachTheHandlerInOrder) {
    QtMessageQueue queue;
    std::vector<WindowMessage> seen;
    queue.SetHandler([&](WindowMessage m) { seen.push_back(m); });
    queue.Post(WindowMessage::WM_SYSLOG_ARRIVED);
    queue.Post(WindowMessage::WM_HIDE_TO_TRAY);
    EXPECT_TRUE(seen.empty()) << "posting never runs the handler at once";
    QtMessagePump pump;
    while (pump.DispatchWaiting()) {
    }
    EXPECT_EQ(seen, (std::vector<WindowMessage>{WindowMessage::WM_SYSLOG_ARRIVED, WindowMessage::WM_HIDE_TO_TRAY}));
}

TEST_F(QtAdapters, WaitEndsWhenAnEventArrivesNotAtTheDeadline) {
    QtMessageQueue queue;
    bool handled = false;
    queue.SetHandler([&](WindowMessage) { handled = true; });
    QTimer::singleShot(10, &queue, [&] { queue.Post(WindowMessage::WM_SYSLOG_ARRIVED); });
    QtMessagePump pump;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!handled && elapsed.elapsed() < 30000)
        pump.WaitAndDispatch(30000);
    EXPECT_TRUE(handled);
    EXPECT_LT(elapsed.elapsed(), 30000);
}

TEST_F(QtAdapters, UdpReadinessArrivesThroughTheEventLoop) {
    QtUdpSocket socket;
    int notifications = 0;
    ASSERT_EQ(socket.Open(0,
                          [&] {
                              unsigned char buffer[1500];
                              while (socket.Receive(buffer, sizeof buffer).status == ReceiveStatus::Ok)
                                  ++notifications;
                          }),
              SocketError::None);
    PosixUdpSocket peer;
    ASSERT_EQ(peer.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    const unsigned char bytes[] = "<134>x y z";
    ASSERT_TRUE(peer.SendTo(bytes, sizeof bytes - 1, socket.LocalPort(), "127.0.0.1"));
    QtMessagePump pump;
    QElapsedTimer elapsed;
    elapsed.start();
    while (notifications == 0 && elapsed.elapsed() < 30000)
        pump.WaitAndDispatch(1000);
    EXPECT_EQ(notifications, 1);
}

}  // namespace
