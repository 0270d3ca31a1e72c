#pragma once
#include <cstddef>
#include <vector>

#include "SyslogDatagram.h"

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

    // The record the next datagram is decoded into; it joins the queue with Push. Not when Full.
    SyslogDatagram& Back() { return m_slots[(m_head + m_size) % m_slots.size()]; }
    void Push() { ++m_size; }
    // The oldest datagram; it stays valid (and in place) until PopFront. Not when Empty.
    SyslogDatagram& Front() { return m_slots[m_head]; }
    void PopFront() {
        m_head = (m_head + 1) % m_slots.size();
        --m_size;
    }
    // Hands the text buffers the records grew back to the allocator (after a flood).
    void ReleaseMemory() {
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (!Holds(i)) m_slots[i] = SyslogDatagram{};
    }

private:
    bool Holds(std::size_t slot) const { return (slot + m_slots.size() - m_head) % m_slots.size() < m_size; }

    std::vector<SyslogDatagram> m_slots;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

}  // namespace torvane
