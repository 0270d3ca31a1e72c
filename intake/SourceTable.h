// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace torvane {

// One sender the intake has heard from; an empty key marks a free slot. The key is given
// through SourceTable::Claim only, so that the table's index stays true.
struct SourceEntry {
    std::string key;
    bool relayed = false;
};

struct SourceLookup {
    bool found = false;
    int index = -1;  // the match, else the lowest free slot, else -1
};

// Exactly 255 slots; a slot keeps its address for the life of the program. Lookups go
// through an index of the addresses, not over the slots.
class SourceTable {
public:
    static constexpr int kSlots = 255;

    // The slot holding address (with duplicate keys the highest index), else the lowest
    // free slot, else -1.
    SourceLookup FindSource(std::string_view address) const;
    // Gives slot index (0..254) the address.
    void Claim(int index, std::string address);
    SourceEntry& operator[](int index) { return m_slots.at(static_cast<std::size_t>(index)); }
    const SourceEntry& operator[](int index) const { return m_slots.at(static_cast<std::size_t>(index)); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::array<SourceEntry, kSlots> m_slots{};
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_index;
    int m_firstFree = 0;  // kSlots when full
};

}  // namespace torvane
