// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <climits>
#include <cstdint>
#include <vector>

#include "intake/DatagramSender.h"
#include "intake/IntakeCounters.h"
#include "router/SyslogDatagram.h"
#include "intake/PendingQueue.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/UdpSocket.h"

namespace torvane {

// The syslog UDP socket with its pending queue. The arrival call is posted when the queue
// turns non-empty; the engine drains the queue in slices (AlertEngine::OnSyslogArrived), in
// both modes, whichever window is open or none. The queue holds at most
// kQueueCapacity datagrams: while it is full the socket is not read, so the kernel's bounded
// buffer takes the overflow (and counts what it drops) and memory stays flat.
class SyslogSocket : public IDatagramSender {
public:
    static constexpr std::size_t kQueueCapacity = 2048;
    // Datagrams asked of the socket per read.
    static constexpr std::size_t kReadBatch = 64;

    SyslogSocket(IUdpSocket& socket, ICallPoster& poster, const IClock& clock, IntakeCounters& counters);

    // What is posted when the queue turns non-empty: the drain, later on the event loop.
    void SetArrivalCall(std::function<void()> drain) { m_onArrived = std::move(drain); }
    // A thread of its own reads the socket through WaitAndRead; the sockets opened from now on
    // do not tell the event loop that datagrams wait.
    void SetReaderThread() { m_readerThread = true; }

    // Closes, then binds the port on every local address.
    SocketError Open(std::uint16_t port);
    // Listens on port instead (nothing to do when it already does): the new port is bound
    // before the old socket closes, and what waits on the old one is read first. A failure
    // leaves an open socket listening on its old port.
    SocketError Rebind(std::uint16_t port);
    // Whether and where it listens, as the last Open or Rebind left it.
    const ListenState& Listen() const { return m_listen; }
    void Close();
    // Closes, and says that it stays closed on port because the settings cannot be read.
    void KeepClosed(std::uint16_t port);
    // True while a port is bound: after an Open that succeeded and before Close.
    bool IsOpen() const { return m_open; }

    // Reads what is waiting (the socket's readiness notification), until nothing more waits
    // or the queue is full; a full queue pauses the notification until the drain makes room.
    void OnReceive();
    // On the reader thread: reads what waits as OnReceive does, with waitFirst after waiting
    // until datagrams wait (or the wait is ended); returns the datagrams read.
    std::size_t Read(bool waitFirst);
    // Counts and decodes datagrams another thread read (each stamped with its receivedUnix)
    // into the queue, as a read does; no more than the queue has room for. Returns how many
    // it took.
    std::size_t TakeRead(const ReceiveSlot* read, std::size_t count);
    // The oldest queued datagram, filled in place; valid until PopFront. Only while m_hasPending.
    SyslogDatagram& Front() { return m_pending.Front(); }
    // Removes the oldest datagram; room for a batch in a paused queue resumes reading.
    void PopFront();
    // After a pause the readiness notification may not fire again at once: reads what waits.
    void ReadIfResumed();
    // After a drain: a queue that ran deep gives the memory its records grew back.
    void ReleaseFloodMemory();
    bool ReadingPaused() const { return m_readingPaused; }

    bool SendTo(const unsigned char* data, std::size_t size, unsigned short port, const std::string& address) override;

    bool m_hasPending = false;
    PendingQueue m_pending{kQueueCapacity};

private:
    std::function<void()> ReadableCall();
    void ReadRounds(bool waitFirst);
    // Counts one read datagram and decodes it into the queue's next record, received at the
    // local time given; false when it is dropped.
    bool Queue(const ReceiveSlot& slot, const std::string& received);
    void PauseReading(bool paused);
    void SetListenState(std::uint16_t port, SocketError error);
    // The local time of unixSeconds as text, converted once per wall-clock second.
    const std::string& ReceiveTimeText(std::int64_t unixSeconds);

    IUdpSocket& m_socket;
    ICallPoster& m_poster;
    std::function<void()> m_onArrived;
    const IClock& m_clock;
    IntakeCounters& m_counters;
    ListenState m_listen;
    // Kernel drops counted on sockets closed before this one.
    std::uint64_t m_kernelDropsBefore = 0;
    bool m_open = false;
    bool m_readerThread = false;
    bool m_readingPaused = false;
    bool m_resumed = false;     // reading was resumed and the socket not read since
    std::size_t m_deepest = 0;  // the most datagrams queued since the last release
    std::int64_t m_lastReleaseMs = INT64_MIN;
    std::vector<unsigned char> m_buffers;
    std::vector<ReceiveSlot> m_batch;
    std::int64_t m_timeTextSecond = INT64_MIN;
    std::string m_timeText;
};

}  // namespace torvane
