// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/AlertRecord.h"

namespace torvane {

// One sender the intake has heard from; an empty key marks a free slot.
struct SourceEntry {
    std::string key;
    std::int32_t relayed = 0;
    AlertRecord alert;
};

struct SourceLookup {
    bool found = false;
    int index = -1;  // the match, else the lowest free slot, else -1
};

// Exactly 255 slots; a slot keeps its address for the life of the program.
class SourceTable {
public:
    static constexpr int kSlots = 255;

    // Scans every slot: with duplicate keys the highest index wins.
    SourceLookup FindSource(std::string_view address) const;
    SourceEntry& operator[](int index) { return m_slots.at(static_cast<std::size_t>(index)); }
    const SourceEntry& operator[](int index) const { return m_slots.at(static_cast<std::size_t>(index)); }

private:
    std::array<SourceEntry, kSlots> m_slots{};
};

}  // namespace torvane
