// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtUdpSocket.h"

namespace torvane {

// Couples a POSIX socket to Qt's event loop: a notifier watches the descriptor and each activation
// calls NotifyReadable on the socket, while sending and receiving pass straight through. The
// notifier knows only a descriptor number, so Open and Close drop it before they touch the socket.
// Watch builds a new one after each successful Open or Replace.
SocketError QtUdpSocket::Open(std::uint16_t port, std::function<void()> onReadable) {
    m_notifier.reset();
    const SocketError error = m_socket.Open(port, std::move(onReadable));
    if (error != SocketError::None) return error;
    Watch();
    return SocketError::None;
}

SocketError QtUdpSocket::Replace(std::uint16_t port, std::function<void()> onReadable) {
    const SocketError error = m_socket.Replace(port, std::move(onReadable));
    // A failed replacement leaves the current notifier as it was.
    if (error == SocketError::None) Watch();
    return error;
}

void QtUdpSocket::Watch() {
    // A new notifier starts enabled, so an earlier pause does not carry over.
    m_notifier = std::make_unique<QSocketNotifier>(m_socket.Fd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { m_socket.NotifyReadable(); });
}

void QtUdpSocket::Close() {
    m_notifier.reset();
    m_socket.Close();
}

ReceiveResult QtUdpSocket::Receive(unsigned char* buffer, std::size_t capacity) {
    return m_socket.Receive(buffer, capacity);
}

std::size_t QtUdpSocket::ReceiveBatch(ReceiveSlot* batch, std::size_t count) {
    return m_socket.ReceiveBatch(batch, count);
}

void QtUdpSocket::PauseReading(bool paused) {
    if (m_notifier) m_notifier->setEnabled(!paused);
}

bool QtUdpSocket::SendTo(const unsigned char* data, std::size_t size, std::uint16_t port, const std::string& address) {
    return m_socket.SendTo(data, size, port, address);
}

}  // namespace torvane
