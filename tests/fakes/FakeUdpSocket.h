// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/UdpSocket.h"

namespace torvane::test {

// Datagrams queued by the test come out of Receive; sends are recorded.
class FakeUdpSocket : public IUdpSocket {
public:
    struct Sent {
        std::vector<unsigned char> bytes;
        std::uint16_t port;
        std::string address;
    };
    struct Incoming {
        ReceiveStatus status;
        std::string bytes;
        std::string address;
        int port;
    };

    SocketError openResult = SocketError::None;
    std::uint16_t openedPort = 0;
    // Each entry owns a copy of the bytes, so the sender may reuse its buffer after SendTo.
    std::vector<Sent> sent;
    std::deque<Incoming> incoming;
    // Reported with the next read, as SO_RXQ_OVFL would (a running total).
    std::optional<std::uint32_t> kernelDrops;

    SocketError Open(std::uint16_t port, std::function<void()> onReadable) override {
        openedPort = port;
        // Stored even when openResult reports an error, so Arrive would still call it after such
        // an open.
        m_onReadable = std::move(onReadable);
        return openResult;
    }
    // Drops only the callback; datagrams already queued stay and can still be received.
    void Close() override { m_onReadable = nullptr; }
    ReceiveResult Receive(unsigned char* buffer, std::size_t capacity) override {
        ReceiveResult r;
        if (incoming.empty()) return r;
        Incoming in = std::move(incoming.front());
        // The entry leaves the queue before its status is looked at, so a failed or truncated read
        // uses it up as well.
        incoming.pop_front();
        // Set ahead of the early return, so the total also comes with a read that is not Ok, but
        // not with one that finds the queue empty.
        r.kernelDrops = kernelDrops;
        r.status = in.status;
        // A datagram larger than the buffer yields Truncated with nothing copied: 1501 bytes into
        // a capacity of 1500 leave the buffer untouched.
        if (in.bytes.size() > capacity) r.status = ReceiveStatus::Truncated;
        if (r.status != ReceiveStatus::Ok) return r;
        std::memcpy(buffer, in.bytes.data(), in.bytes.size());
        r.size = in.bytes.size();
        r.senderAddress = in.address;
        r.senderPort = in.port;
        return r;
    }
    bool SendTo(const unsigned char* data, std::size_t size, std::uint16_t port, const std::string& address) override {
        sent.push_back({std::vector<unsigned char>(data, data + size), port, address});
        return true;
    }

    // Queues a datagram and raises the readiness notification, as the platform would.
    void Arrive(const std::string& bytes, const std::string& address = "192.168.1.1", int port = 514) {
        // Queued before the callback runs, because the callback may call Receive straight away on
        // this same stack.
        incoming.push_back({ReceiveStatus::Ok, bytes, address, port});
        if (m_onReadable) m_onReadable();
    }

private:
    std::function<void()> m_onReadable;
};

}  // namespace torvane::test
