// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtUdpSocket.h"

#include <utility>

namespace torvane {

// Ties a POSIX socket to the Qt event loop: after a successful bind, Watch makes a notifier whose
// activation calls NotifyReadable, or none when there is no readable call. A bind made earlier
// waits in m_early until the next Open, Replace or Close, and only an Open of the same port is
// answered with it.
void QtUdpSocket::TakeEarlyBind(PosixUdpSocket& bound, std::uint16_t port, SocketError error) {
    m_notifier.reset();
    // Nothing was bound (the settings could not be read): the first Open binds as usual.
    if (error == SocketError::None && bound.Fd() < 0) return;
    if (error == SocketError::None) m_socket.TakeOver(bound);
    m_early = EarlyBind{port, error};
}

SocketError QtUdpSocket::Open(std::uint16_t port, std::function<void()> onReadable) {
    m_notifier.reset();
    // Emptied whatever the port, so the early result serves one Open at most; a second Open of
    // that port binds anew.
    const std::optional<EarlyBind> early = std::exchange(m_early, std::nullopt);
    // Bound again now, a port below 1024 would fail for want of the right given up since.
    if (early && early->port == port) {
        if (early->error != SocketError::None) return early->error;
        // Must be read before the move below, which may leave onReadable empty.
        const bool wanted = static_cast<bool>(onReadable);
        m_socket.SetReadableCall(std::move(onReadable));
        Watch(wanted);
        return SocketError::None;
    }
    const bool wanted = static_cast<bool>(onReadable);
    const SocketError error = m_socket.Open(port, std::move(onReadable));
    if (error != SocketError::None) return error;
    Watch(wanted);
    return SocketError::None;
}

SocketError QtUdpSocket::Replace(std::uint16_t port, std::function<void()> onReadable) {
    m_early.reset();
    const bool wanted = static_cast<bool>(onReadable);
    const SocketError error = m_socket.Replace(port, std::move(onReadable));
    // After a failure the notifier stays as it was.
    if (error == SocketError::None) Watch(wanted);
    return error;
}

void QtUdpSocket::Watch(bool wanted) {
    m_notifier.reset();
    if (!wanted) return;
    // The notifier is fixed to the descriptor open now, so Watch must follow each successful bind.
    // It starts enabled: an earlier PauseReading does not carry over.
    m_notifier = std::make_unique<QSocketNotifier>(m_socket.Fd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { m_socket.NotifyReadable(); });
}

void QtUdpSocket::Close() {
    m_early.reset();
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
    // Without a notifier, as when a reader thread does the reading, pausing has no effect.
    if (m_notifier) m_notifier->setEnabled(!paused);
}

bool QtUdpSocket::SendTo(const unsigned char* data, std::size_t size, std::uint16_t port, const std::string& address) {
    return m_socket.SendTo(data, size, port, address);
}

}  // namespace torvane
