// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/UdpSocket.h"
#include "router/RouterProtocol.h"

namespace torvane {

// Datagrams read and not yet decoded, each in a buffer of its own: the receive thread reads
// into the free slots, whoever decodes takes the ready ones in order. One thread adds, one
// at a time takes. The buffers are touched only as slots are used.
class DatagramRing {
public:
    explicit DatagramRing(std::size_t size) : m_buffers(new unsigned char[size * kMaxDatagram]), m_slots(size) {
        for (std::size_t i = 0; i < size; ++i) {
            m_slots[i].buffer = m_buffers.get() + i * kMaxDatagram;
            m_slots[i].capacity = kMaxDatagram;
        }
    }

    // The adding thread's: up to max free slots in a row from *first on; 0 when full.
    std::size_t FreeRun(std::size_t max, ReceiveSlot*& first) {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t used = tail - m_head.load(std::memory_order_acquire);
        const std::size_t at = tail % m_slots.size();
        first = &m_slots[at];
        return std::min({max, m_slots.size() - used, m_slots.size() - at});
    }
    // The adding thread's: the next count slots of the free run are ready.
    void Publish(std::size_t count) {
        m_tail.store(m_tail.load(std::memory_order_relaxed) + count, std::memory_order_release);
    }

    // The taking thread's: the ready slots in a row from *first on; 0 when none.
    std::size_t ReadyRun(ReceiveSlot*& first) {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        const std::size_t ready = m_tail.load(std::memory_order_acquire) - head;
        const std::size_t at = head % m_slots.size();
        first = &m_slots[at];
        return std::min(ready, m_slots.size() - at);
    }
    // The taking thread's: the first count ready slots are free again.
    void Release(std::size_t count) {
        m_head.store(m_head.load(std::memory_order_relaxed) + count, std::memory_order_release);
    }

    // The adding thread's, while no other thread takes: an empty ring fills from its first
    // slot again, whose buffers are still in the cache.
    void StartOverIfEmpty() {
        if (m_head.load(std::memory_order_relaxed) != m_tail.load(std::memory_order_relaxed)) return;
        m_head.store(0, std::memory_order_relaxed);
        m_tail.store(0, std::memory_order_relaxed);
    }

private:
    std::unique_ptr<unsigned char[]> m_buffers;
    std::vector<ReceiveSlot> m_slots;
    // Counts of slots ever added and taken; their difference is what waits.
    std::atomic<std::size_t> m_head{0};
    std::atomic<std::size_t> m_tail{0};
};

}  // namespace torvane
