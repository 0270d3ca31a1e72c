// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/SourceTable.h"

namespace torvane {

// Looks up a sender in one pass that notes both the last match and the first free slot. A match
// takes precedence, and nothing is reserved here.
SourceLookup SourceTable::FindSource(std::string_view address) const {
    int match = -1;
    int firstFree = -1;
    for (int i = 0; i < kSlots; ++i) {
        const std::string& key = m_slots[static_cast<std::size_t>(i)].key;
        if (key == address) match = i;
        if (key.empty() && firstFree < 0) firstFree = i;
    }
    if (match >= 0) return {true, match};
    return {false, firstFree};
}

}  // namespace torvane
