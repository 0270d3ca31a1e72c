// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace torvane {

// NeedsRestart: a port below 1024 that the process could bind at start, but no longer may
// since it gave that right up.
enum class SocketError { None, AddressInUse, AccessDenied, NeedsRestart, Other };

enum class ReceiveStatus {
    Ok,          // a whole datagram was read
    WouldBlock,  // nothing waiting
    Truncated,   // the datagram was longer than the buffer; it was discarded
    Error,       // any other read error
};

struct ReceiveResult {
    ReceiveStatus status = ReceiveStatus::WouldBlock;
    std::size_t size = 0;       // bytes stored in the buffer
    std::string senderAddress;  // dotted IPv4; IPv6 text for a sender that has no IPv4 address
    int senderPort = 0;
    // Datagrams the kernel dropped on this socket since it was opened (queue overflow), when
    // reported with the read: at least with the last datagram of every batch read that filled
    // all the slots asked for, which is when drops can have happened.
    std::optional<std::uint32_t> kernelDrops;
};

// One datagram of a batch read, into a buffer the caller owns and reuses.
struct ReceiveSlot {
    unsigned char* buffer = nullptr;
    std::size_t capacity = 0;
    ReceiveResult result;
    std::int64_t receivedUnix = 0;  // set by the reader: when the batch was read
};

struct SocketInfo {
    int receiveBufferBytes = 0;  // the receive buffer the kernel granted, 0 when unknown
    bool dualStack = false;      // one IPv6 socket that takes IPv4 too
};

// A non-blocking UDP socket bound on every local address: IPv6 and IPv4 where the system
// has IPv6, IPv4 otherwise. IPv4 senders (IPv4-mapped ones too) read as dotted IPv4.
class IUdpSocket {
public:
    IUdpSocket() = default;
    IUdpSocket(const IUdpSocket&) = delete;
    IUdpSocket& operator=(const IUdpSocket&) = delete;
    virtual ~IUdpSocket() = default;

    // Closes any open socket, then binds the port; onReadable runs on the UI thread
    // whenever datagrams are waiting. Returns the cause of a failure.
    virtual SocketError Open(std::uint16_t port, std::function<void()> onReadable) = 0;
    // Moves to another port: binds it on a new socket first and closes the open one only
    // then, so a failure leaves the open socket listening as it was.
    virtual SocketError Replace(std::uint16_t port, std::function<void()> onReadable) {
        return Open(port, std::move(onReadable));
    }
    virtual void Close() = 0;
    // Reads one datagram into buffer without blocking.
    virtual ReceiveResult Receive(unsigned char* buffer, std::size_t capacity) = 0;
    // Sends one datagram to a dotted IPv4 or an IPv6 address; false when it could not be sent.
    virtual bool SendTo(const unsigned char* data, std::size_t size, std::uint16_t port,
                        const std::string& address) = 0;
    // Reads up to count waiting datagrams into the batch without blocking; returns how many
    // slots it filled, 0 when nothing waits. A filled slot may hold Truncated or Error.
    virtual std::size_t ReceiveBatch(ReceiveSlot* batch, std::size_t count) {
        std::size_t filled = 0;
        while (filled < count) {
            ReceiveSlot& slot = batch[filled];
            slot.result = Receive(slot.buffer, slot.capacity);
            if (slot.result.status == ReceiveStatus::WouldBlock) break;
            ++filled;
        }
        return filled;
    }
    // Stops (true) or restarts (false) the readiness notification while the reader has no
    // room; datagrams meanwhile wait in, or overflow, the system's buffer.
    virtual void PauseReading(bool paused) { (void)paused; }
    // What the open socket got from the system.
    virtual SocketInfo Info() const { return {}; }

    // Whether a reader thread of its own may wait in WaitBatch; without it the reader works
    // from the readiness notification on the event loop.
    virtual bool BlockingReads() const { return false; }
    // Called once on the reader thread before its first WaitBatch: WakeReader wakes that thread.
    virtual void BecomeReader() {}
    // Waits until at least one datagram waits, then reads up to count as ReceiveBatch does;
    // 0 when WakeReader (or nothing to wait on) ended the wait first.
    virtual std::size_t WaitBatch(ReceiveSlot* batch, std::size_t count) { return ReceiveBatch(batch, count); }
    // Ends a wait in WaitBatch, from any thread. A wake that comes just before the reader
    // starts to wait may be missed: the caller repeats it until the reader answers.
    virtual void WakeReader() {}
};

}  // namespace torvane
