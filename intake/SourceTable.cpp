// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/SourceTable.h"

namespace torvane {

SourceLookup SourceTable::FindSource(std::string_view address) const {
    if (const auto it = m_index.find(address); it != m_index.end()) return {true, it->second};
    return {false, m_firstFree < kSlots ? m_firstFree : -1};
}

void SourceTable::Claim(int index, std::string address) {
    SourceEntry& slot = (*this)[index];
    if (!slot.key.empty()) {
        const auto old = m_index.find(slot.key);
        if (old != m_index.end() && old->second == index) {
            // The old address may still be in a lower slot.
            int other = -1;
            for (int i = index - 1; i >= 0 && other < 0; --i)
                if (m_slots[static_cast<std::size_t>(i)].key == slot.key) other = i;
            if (other >= 0)
                old->second = other;
            else
                m_index.erase(old);
        }
    }
    if (!address.empty()) {
        auto [it, added] = m_index.try_emplace(address, index);
        if (!added && it->second < index) it->second = index;
    }
    slot.key = std::move(address);
    // Slots are given, never given back: the first free one only moves up, except when a
    // slot below it is emptied.
    if (slot.key.empty() && index < m_firstFree) m_firstFree = index;
    while (m_firstFree < kSlots && !m_slots[static_cast<std::size_t>(m_firstFree)].key.empty())
        ++m_firstFree;
}

}  // namespace torvane
