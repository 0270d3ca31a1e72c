// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <vector>

#include "router/SyslogDatagram.h"

namespace torvane {

// The datagrams waiting for the drain: a ring of a fixed number of records that are filled in
// place and reused, so that once warm a datagram taken in allocates nothing.
class PendingQueue {
public:
    explicit PendingQueue(std::size_t capacity) : m_slots(capacity) {}

    std::size_t Capacity() const { return m_slots.size(); }
    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    bool Full() const { return m_size == m_slots.size(); }

    // The record the next datagram is decoded into; it joins the queue with Push(). Not when full.
    SyslogDatagram& Next() { return m_slots[(m_head + m_size) % m_slots.size()]; }
    void Push() { ++m_size; }
    // The oldest datagram; it stays in place until PopFront(). Not when empty.
    SyslogDatagram& Front() { return m_slots[m_head]; }
    // The i-th oldest datagram. Only below Size().
    SyslogDatagram& operator[](std::size_t i) { return m_slots[(m_head + i) % m_slots.size()]; }
    void PopFront() {
        m_head = (m_head + 1) % m_slots.size();
        // An emptied queue starts over at its first record: a reader that keeps up reuses the
        // same few records, still in the cache, instead of walking the whole ring.
        if (--m_size == 0) m_head = 0;
    }
    // Hands the text buffers that the unused records grew back to the allocator.
    void ReleaseUnused() {
        for (std::size_t i = m_size; i < m_slots.size(); ++i)
            m_slots[(m_head + i) % m_slots.size()] = SyslogDatagram{};
    }

private:
    std::vector<SyslogDatagram> m_slots;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

}  // namespace torvane
