// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/UdpSocket.h"

namespace torvane {

// IUdpSocket on a plain POSIX socket. It does not watch the descriptor itself: a reader
// thread waits in WaitBatch, or whoever owns the event loop watches Fd() and calls
// NotifyReadable(). Every read but WaitBatch returns at once.
class PosixUdpSocket : public IUdpSocket {
public:
    PosixUdpSocket();
    ~PosixUdpSocket() override;

    SocketError Open(std::uint16_t port, std::function<void()> onReadable) override;
    SocketError Replace(std::uint16_t port, std::function<void()> onReadable) override;
    void Close() override;
    ReceiveResult Receive(unsigned char* buffer, std::size_t capacity) override;
    bool SendTo(const unsigned char* data, std::size_t size, std::uint16_t port, const std::string& address) override;
    std::size_t ReceiveBatch(ReceiveSlot* batch, std::size_t count) override;
    SocketInfo Info() const override;
    bool BlockingReads() const override { return true; }
    void BecomeReader() override;
    std::size_t WaitBatch(ReceiveSlot* batch, std::size_t count) override;
    // Interrupts the reader thread with a signal of its own, which that thread alone hears.
    void WakeReader() override;

    // Binds a specific local address (dotted IPv4 or IPv6 text) instead of every one
    // (tools and tests).
    SocketError OpenOn(const std::string& localAddress, std::uint16_t port, std::function<void()> onReadable);
    int Fd() const { return m_fd; }
    // The port actually bound (useful after binding port 0).
    std::uint16_t LocalPort() const;
    void NotifyReadable();
    // Takes the open socket of from, which is left closed; Open and Replace close it as usual.
    void TakeOver(PosixUdpSocket& from);
    // What runs when the taken-over socket is readable.
    void SetReadableCall(std::function<void()> onReadable) { m_onReadable = std::move(onReadable); }
    // The process gave up the right to bind ports below 1024: such a bind now fails with
    // NeedsRestart instead of AccessDenied.
    void GiveUpLowPorts() { m_lowPortsGivenUp = true; }

private:
    // A new bound socket on localAddress, or -1 with m_lastErrno set; the open one is untouched.
    int BindNew(const std::string& localAddress, std::uint16_t port);
    // The error of the last failed BindNew on port.
    SocketError Failure(std::uint16_t port) const;
    std::size_t ReadBatch(ReceiveSlot* batch, std::size_t count, int flags);
    void FillResult(::mmsghdr& header, const ::sockaddr_storage& sender, ReceiveResult& result);

    int m_fd = -1;
    int m_bindFamily = 0;
    int m_family = 0;
    int m_lastErrno = 0;
    bool m_lowPortsGivenUp = false;
    std::function<void()> m_onReadable;
    // Reused by ReceiveBatch: message headers, sender addresses and control space per slot.
    struct BatchSpace;
    std::unique_ptr<BatchSpace> m_batch;
    pthread_t m_reader{};
    std::atomic<bool> m_hasReader{false};
};

}  // namespace torvane
