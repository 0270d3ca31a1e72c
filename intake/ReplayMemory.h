// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace torvane {

// When each signed time code was first seen. The router signs only the time code, so a line
// captured on the network carries any text; sent again after its minute it is known here.
// A pair is known by its signed block (the whole cipher block the token is cut from), a
// function of time code and token. The router sends several lines in one second under one
// time code: reuse within kReuseSeconds of the first sight is accepted.
//
// Bounded: an entry is forgotten once its expiry (when the clock check refuses its time code
// anyway) has passed. Genuine time codes are at most one a second and current for at most a
// day, so kCapacity is never reached by a router; should it be, new pairs are refused (Full)
// rather than let through unremembered.
class ReplayMemory {
public:
    using Key = std::array<unsigned char, 16>;
    enum class Sight {
        First,   // never seen: remembered from now
        Again,   // seen first at most kReuseSeconds ago (either way, for a clock set back)
        Replay,  // seen first longer ago: refuse
        Full,    // not seen, and no room to remember it: refuse
    };
    static constexpr std::int64_t kReuseSeconds = 60;
    static constexpr std::size_t kCapacity = 100000;

    explicit ReplayMemory(std::size_t capacity = kCapacity) : m_capacity(capacity) {}

    // Judges key at nowUnix (wall clock, seconds) and remembers it; expiresUnix is the moment
    // from which the entry may be forgotten (a later expiry for a known key extends it).
    Sight See(const Key& key, std::int64_t nowUnix, std::int64_t expiresUnix);
    std::size_t Size() const { return m_entries.size(); }

private:
    void ForgetExpired(std::int64_t nowUnix);

    struct Entry {
        std::int64_t firstSeenUnix;
        std::int64_t expiresUnix;
    };
    std::map<Key, Entry> m_entries;
    std::size_t m_capacity;
    // The next size at which expired entries are swept out: doubling keeps sweeps amortised.
    std::size_t m_sweepAt = 1024;
    std::int64_t m_sweptUnix = 0;
};

}  // namespace torvane
