// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <vector>

#include "decoding/SyslogDatagram.h"

namespace torvane {

// The datagrams waiting for the drain: a ring of a fixed number of records that are filled in
// place and reused, so that once warm a datagram taken in allocates nothing. Container-style
// names (empty, size, front, pop_front), so it reads like any standard queue.
class PendingQueue {
public:
    explicit PendingQueue(std::size_t capacity) : m_slots(capacity) {}

    std::size_t capacity() const { return m_slots.size(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool full() const { return m_size == m_slots.size(); }

    // The record the next datagram is decoded into; it joins the queue with push(). Not when full.
    SyslogDatagram& next() { return m_slots[(m_head + m_size) % m_slots.size()]; }
    void push() { ++m_size; }
    // The oldest datagram; it stays in place until pop_front(). Not when empty.
    SyslogDatagram& front() { return m_slots[m_head]; }
    // The i-th oldest datagram. Only below size().
    SyslogDatagram& operator[](std::size_t i) { return m_slots[(m_head + i) % m_slots.size()]; }
    void pop_front() {
        m_head = (m_head + 1) % m_slots.size();
        --m_size;
    }
    // Hands the text buffers that the unused records grew back to the allocator.
    void release_unused() {
        for (std::size_t i = m_size; i < m_slots.size(); ++i)
            m_slots[(m_head + i) % m_slots.size()] = SyslogDatagram{};
    }

private:
    std::vector<SyslogDatagram> m_slots;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

}  // namespace torvane
