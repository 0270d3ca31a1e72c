// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/SyslogSocket.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include "router/RouterProtocol.h"
#include "intake/SyslogHeader.h"

namespace torvane {

namespace {
// Batches read per readiness notification: the notifier fires again while more wait, so
// other events are served between these rounds.
constexpr int kReadsPerNotification = 16;
// A drain that found at least this many datagrams queued followed a flood worth cleaning up.
constexpr std::size_t kFloodDepth = 256;
constexpr std::int64_t kReleaseEveryMs = 1000;
}  // namespace

SyslogSocket::SyslogSocket(IUdpSocket& socket, ICallPoster& poster, const IClock& clock, IntakeCounters& counters)
    : m_socket(socket),
      m_poster(poster),
      m_clock(clock),
      m_counters(counters),
      m_buffers(kReadBatch * kMaxDatagram),
      m_batch(kReadBatch) {
    for (std::size_t i = 0; i < kReadBatch; ++i) {
        m_batch[i].buffer = m_buffers.data() + i * kMaxDatagram;
        m_batch[i].capacity = kMaxDatagram;
    }
}

SocketError SyslogSocket::Open(std::uint16_t port) {
    m_kernelDropsBefore = m_counters.droppedKernel;
    const SocketError error = m_socket.Open(port, ReadableCall());
    m_open = error == SocketError::None;
    m_readingPaused = false;
    SetListenState(port, error);
    return error;
}

SocketError SyslogSocket::Rebind(std::uint16_t port) {
    if (m_open && m_listen.port == port) return SocketError::None;
    // What already waits on the old socket is read before it closes.
    if (m_open && !m_readingPaused) OnReceive();
    const SocketError error = m_socket.Replace(port, ReadableCall());
    if (error != SocketError::None && m_open) return error;
    m_kernelDropsBefore = m_counters.droppedKernel;
    m_open = error == SocketError::None;
    if (m_open && m_readingPaused) m_socket.PauseReading(true);
    SetListenState(port, error);
    return error;
}

void SyslogSocket::SetListenState(std::uint16_t port, SocketError error) {
    m_listen = ListenState{};
    m_listen.port = port;
    m_listen.listening = error == SocketError::None;
    switch (error) {
        case SocketError::None:
            break;
        case SocketError::AddressInUse:
            m_listen.failure = ListenFailure::InUse;
            break;
        case SocketError::AccessDenied:
        case SocketError::NeedsRestart:
            m_listen.failure = ListenFailure::NeedsPrivileges;
            break;
        case SocketError::Other:
            m_listen.failure = ListenFailure::Refused;
            break;
    }
    if (m_listen.listening) {
        const SocketInfo info = m_socket.Info();
        m_listen.receiveBufferBytes = info.receiveBufferBytes;
        m_listen.dualStack = info.dualStack;
    }
}

void SyslogSocket::Close() {
    m_socket.Close();
    m_open = false;
    m_readingPaused = false;
    m_listen.listening = false;
}

void SyslogSocket::KeepClosed(std::uint16_t port) {
    Close();
    m_listen = ListenState{};
    m_listen.port = port;
    m_listen.failure = ListenFailure::SettingsUnreadable;
}

std::function<void()> SyslogSocket::ReadableCall() {
    // A reader thread of its own waits in WaitAndRead: the event loop is not told.
    if (m_readerThread) return nullptr;
    return [this] { OnReceive(); };
}

void SyslogSocket::OnReceive() {
    ReadRounds(false);
}

std::size_t SyslogSocket::Read(bool waitFirst) {
    const std::uint64_t before = m_counters.received;
    ReadRounds(waitFirst);
    return static_cast<std::size_t>(m_counters.received - before);
}

void SyslogSocket::ReadRounds(bool waitFirst) {
    m_resumed = false;
    for (int round = 0; round < kReadsPerNotification; ++round) {
        const std::size_t room = m_pending.Capacity() - m_pending.Size();
        if (room == 0) {
            PauseReading(true);
            return;
        }
        const std::size_t asked = room < kReadBatch ? room : kReadBatch;
        const std::size_t read = waitFirst && round == 0 ? m_socket.WaitBatch(m_batch.data(), asked)
                                                         : m_socket.ReceiveBatch(m_batch.data(), asked);
        // One look at the clock per batch: its datagrams arrived together.
        const std::int64_t now = read > 0 ? m_clock.NowUnix() : 0;
        for (std::size_t i = 0; i < read; ++i)
            m_batch[i].receivedUnix = now;
        TakeRead(m_batch.data(), read);
        if (read < asked) return;
    }
}

std::size_t SyslogSocket::TakeRead(const ReceiveSlot* slots, std::size_t count) {
    count = std::min(count, m_pending.Capacity() - m_pending.Size());
    const bool wasEmpty = m_pending.Empty();
    for (std::size_t i = 0; i < count; ++i)
        if (Queue(slots[i], ReceiveTimeText(slots[i].receivedUnix))) m_pending.Push();
    if (m_pending.Size() > m_deepest) m_deepest = m_pending.Size();
    if (!m_pending.Empty()) m_hasPending = true;
    // The drain takes the whole queue: one call when it turns non-empty is enough.
    if (wasEmpty && !m_pending.Empty() && m_onArrived) m_poster.PostCall(m_onArrived);
    return count;
}

bool SyslogSocket::Queue(const ReceiveSlot& slot, const std::string& received) {
    const ReceiveResult& result = slot.result;
    if (result.kernelDrops) m_counters.droppedKernel = m_kernelDropsBefore + *result.kernelDrops;
    if (result.status == ReceiveStatus::Error) return false;
    ++m_counters.received;
    // A longer datagram comes back as Truncated and is dropped; 1500 bytes are taken whole.
    if (result.status == ReceiveStatus::Truncated) {
        ++m_counters.rejectedOversize;
        return false;
    }
    if (result.size == 0) {
        ++m_counters.rejectedMalformed;
        return false;
    }

    SyslogDatagram& record = m_pending.Next();
    if (!DecodeDatagram(slot.buffer, result.size, result.senderAddress, result.senderPort, record)) {
        ++m_counters.rejectedMalformed;
        return false;
    }
    record.receiveTime = received;
    return true;
}

void SyslogSocket::PauseReading(bool paused) {
    if (paused == m_readingPaused) return;
    m_readingPaused = paused;
    m_socket.PauseReading(paused);
    if (!paused) m_resumed = true;
}

void SyslogSocket::PopFront() {
    m_pending.PopFront();
    if (m_pending.Empty()) m_hasPending = false;
    if (m_readingPaused && m_pending.Capacity() - m_pending.Size() >= kReadBatch) PauseReading(false);
}

void SyslogSocket::ReadIfResumed() {
    if (m_resumed && m_open) OnReceive();
}

void SyslogSocket::ReleaseFloodMemory() {
    if (m_deepest < kFloodDepth) return;
    // Within a flood drains end often; freeing at each would only make the next fill allocate
    // again. Once a second is enough, and the first drain after the flood frees what is left.
    const std::int64_t now = m_clock.MonotonicMs();
    if (m_lastReleaseMs != INT64_MIN && now - m_lastReleaseMs < kReleaseEveryMs) return;
    m_lastReleaseMs = now;
    m_deepest = m_pending.Size();
    m_pending.ReleaseUnused();
    // The allocator keeps the freed pages of a flood's records; give them back to the system.
    ::malloc_trim(0);
}

const std::string& SyslogSocket::ReceiveTimeText(std::int64_t now) {
    if (now != m_timeTextSecond) {
        m_timeText = LocalTimeText(m_clock, now, TimeTextStyle::DateTime);
        m_timeTextSecond = now;
    }
    return m_timeText;
}

bool SyslogSocket::SendTo(const unsigned char* data, std::size_t size, unsigned short port,
                          const std::string& address) {
    return m_socket.SendTo(data, size, port, address);
}

}  // namespace torvane
