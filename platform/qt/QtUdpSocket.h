// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QSocketNotifier>
#include <memory>
#include <optional>

#include "platform/posix/PosixUdpSocket.h"

namespace torvane {

// The POSIX socket, with its readiness delivered by a QSocketNotifier on the UI thread, or
// (opened without a readable call) read by a thread of its own, which the event loop never hears of.
class QtUdpSocket : public IUdpSocket {
public:
    SocketError Open(std::uint16_t port, std::function<void()> onReadable) override;
    SocketError Replace(std::uint16_t port, std::function<void()> onReadable) override;
    void Close() override;
    ReceiveResult Receive(unsigned char* buffer, std::size_t capacity) override;
    std::size_t ReceiveBatch(ReceiveSlot* batch, std::size_t count) override;
    void PauseReading(bool paused) override;
    bool SendTo(const unsigned char* data, std::size_t size, std::uint16_t port, const std::string& address) override;
    SocketInfo Info() const override { return m_socket.Info(); }
    bool BlockingReads() const override { return true; }
    void BecomeReader() override { m_socket.BecomeReader(); }
    std::size_t WaitBatch(ReceiveSlot* batch, std::size_t count) override { return m_socket.WaitBatch(batch, count); }
    void WakeReader() override { m_socket.WakeReader(); }

    std::uint16_t LocalPort() const { return m_socket.LocalPort(); }
    // The result of a bind made before the event loop existed (the socket, when it is open,
    // is taken from bound): the first Open of port is answered with it, not by binding again.
    void TakeEarlyBind(PosixUdpSocket& bound, std::uint16_t port, SocketError error);
    void GiveUpLowPorts() { m_socket.GiveUpLowPorts(); }

private:
    // Watches the socket for readiness when there is a readable call to make.
    void Watch(bool wanted);

    PosixUdpSocket m_socket;
    struct EarlyBind {
        std::uint16_t port = 0;
        SocketError error = SocketError::None;
    };
    std::optional<EarlyBind> m_early;
    // Null until a socket is opened and again after Close. Declared after the socket so that it is
    // destroyed first.
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace torvane
