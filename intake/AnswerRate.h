// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// How often answers may go to one destination: a token bucket per address, kPerSecond
// answers a second after a burst of kBurst. A router asks one query at a time and never
// comes near it; a forged relay prefix cannot turn the program into a steady source of
// datagrams at a third host. Keeps kSlots destinations; a new one takes a slot whose
// bucket has filled up again (the same as a fresh one) or else waits.
class AnswerRate {
public:
    static constexpr std::int64_t kPerSecond = 10;
    static constexpr std::int64_t kBurst = 20;
    static constexpr std::size_t kSlots = 64;

    // Whether an answer to destination may go at nowMs (a monotonic clock); takes its token.
    bool Allow(std::string_view destination, std::int64_t nowMs);

private:
    struct Slot {
        std::string destination;
        std::int64_t milliTokens = 0;  // thousandths of an answer
        std::int64_t updatedMs = 0;
    };
    static void Refill(Slot& slot, std::int64_t nowMs);

    std::array<Slot, kSlots> m_slots;
};

}  // namespace torvane
