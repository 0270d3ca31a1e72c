// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace torvane {

enum class SocketError { None, AddressInUse, AccessDenied, Other };

enum class ReceiveStatus {
    Ok,          // a whole datagram was read
    WouldBlock,  // nothing waiting
    Truncated,   // the datagram was longer than the buffer; it was discarded
    Error,       // any other read error
};

struct ReceiveResult {
    ReceiveStatus status = ReceiveStatus::WouldBlock;
    std::size_t size = 0;       // bytes stored in the buffer
    std::string senderAddress;  // dotted IPv4
    int senderPort = 0;
};

// A non-blocking IPv4 UDP socket bound on every local address.
class IUdpSocket {
public:
    IUdpSocket() = default;
    IUdpSocket(const IUdpSocket&) = delete;
    IUdpSocket& operator=(const IUdpSocket&) = delete;
    virtual ~IUdpSocket() = default;

    // Closes any open socket, then binds the port; onReadable runs on the UI thread
    // whenever datagrams are waiting. Returns the cause of a failure.
    virtual SocketError Open(std::uint16_t port, std::function<void()> onReadable) = 0;
    virtual void Close() = 0;
    // Reads one datagram into buffer without blocking.
    virtual ReceiveResult Receive(unsigned char* buffer, std::size_t capacity) = 0;
    // Sends one datagram to a dotted IPv4 address; false when it could not be sent.
    virtual bool SendTo(const unsigned char* data, std::size_t size, std::uint16_t port,
                        const std::string& address) = 0;
};

}  // namespace torvane
