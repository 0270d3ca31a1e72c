// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QSocketNotifier>
#include <memory>

#include "platform/posix/PosixUdpSocket.h"

namespace torvane {

// The POSIX socket, with its readiness delivered by a QSocketNotifier on the UI thread.
class QtUdpSocket : public IUdpSocket {
public:
    SocketError Open(std::uint16_t port, std::function<void()> onReadable) override;
    SocketError Replace(std::uint16_t port, std::function<void()> onReadable) override;
    void Close() override;
    ReceiveResult Receive(unsigned char* buffer, std::size_t capacity) override;
    std::size_t ReceiveBatch(ReceiveSlot* batch, std::size_t count) override;
    // Switches only the notifier, not the socket; without a notifier it does nothing, and a later
    // successful Open or Replace starts unpaused.
    void PauseReading(bool paused) override;
    bool SendTo(const unsigned char* data, std::size_t size, std::uint16_t port, const std::string& address) override;
    SocketInfo Info() const override { return m_socket.Info(); }

    std::uint16_t LocalPort() const { return m_socket.LocalPort(); }

private:
    // Needs an open socket, because it takes the descriptor the socket has at that moment.
    void Watch();

    PosixUdpSocket m_socket;
    // Null until a socket is opened and again after Close. Declared after the socket so that it is
    // destroyed first.
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace torvane
