// torvane-intake: the program's intake without any window. Listens on a UDP port,
// decodes and checks router lines, answers queries, and prints each decoded event.
#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "AlertReceiver.h"
#include "platform/posix/SystemClock.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtUdpSocket.h"

using namespace torvane;

namespace {

// Runs an AlertReceiver on a real UDP socket inside the Qt event loop and writes what it reports
// to standard output. main parses the options, builds the objects the receiver works with, and
// sets the queue handler before it opens the socket. After that, a WM_SYSLOG_ARRIVED message makes
// the handler call DrainPending, and PrintingNotices turns the receiver's notices into text.
// SIGINT or SIGTERM ends the event loop and with it the program.
class PrintingNotices : public INoticeSink {
public:
    void ComposeNotice(AlertRecord a, int showFlag) override {
        std::cout << "alert category=" << a.category << " direction=" << a.direction << " name=" << a.name
                  << " action=" << a.action << " severity=" << a.severity << " sid=" << a.sid
                  << " type=" << a.attackType << " source=" << a.source << " destination=" << a.destination
                  << " routerTime=" << a.routerTime << " show=" << showFlag << std::endl;
    }
    void ShowNotice(const std::string&, const std::string& text, int type) override {
        std::cout << "notice type=" << type << " text=" << text << std::endl;
    }
    void EndBlockNotice() override { std::cout << "unblock" << std::endl; }
};

void Quit(int) {
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int port = 514;
    TimeCheckSettings timeCheck;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (arg == "--time-check" && i + 1 < argc) {
            timeCheck.m_bTimeCheck = 1;
            timeCheck.m_nTimeCheckMinutes = std::atoi(argv[++i]);
        } else {
            // An option left without its value also ends here: with "--port" as the last word, i +
            // 1 < argc is false.
            std::cerr << "usage: torvane-intake [--port N] [--time-check MINUTES]\n";
            return 2;
        }
    }
    // Port 0 takes any free port (it is printed), for scripts and tests.
    if (port < 0 || port > 65535) {
        // The range must be checked before the cast to uint16_t below, where 65536 would wrap to 0
        // and bind an arbitrary free port.
        std::cerr << "torvane-intake: the port must lie in 0..65535\n";
        return 2;
    }

    SystemClock clock;
    QtUdpSocket socket;
    QtMessageQueue queue;
    QtMessagePump pump;
    RouterValues router;
    PrintingNotices notices;
    AlertReceiver receiver({socket, queue, pump, clock}, timeCheck, router, notices);

    int inQueueDrain = 0;
    queue.SetHandler([&](WindowMessage message) {
        // The flag keeps DrainPending from being entered a second time if the queue delivers a
        // message while it is still running; such a message is ignored.
        if (message != WindowMessage::WM_SYSLOG_ARRIVED || inQueueDrain) return;
        inQueueDrain = 1;
        receiver.DrainPending();
        inQueueDrain = 0;
    });

    switch (receiver.OpenSocket(static_cast<std::uint16_t>(port))) {
        case SocketError::None:
            break;
        case SocketError::AddressInUse:
            std::cerr << "torvane-intake: UDP port " << port << " is in use\n";
            return 1;
        case SocketError::AccessDenied:
            std::cerr << "torvane-intake: may not bind UDP port " << port
                      << " (ports below 1024 need cap_net_bind_service)\n";
            return 1;
        case SocketError::Other:
            std::cerr << "torvane-intake: cannot bind UDP port " << port << "\n";
            return 1;
    }
    std::signal(SIGINT, Quit);
    std::signal(SIGTERM, Quit);
    // The port is read back from the socket because the requested one may be 0. endl flushes, so a
    // script reading a pipe sees the line before exec blocks.
    std::cout << "listening on UDP " << socket.LocalPort() << std::endl;
    return app.exec();
}
