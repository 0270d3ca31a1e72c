// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/AnswerRate.h"

#include <algorithm>

namespace torvane {

namespace {
constexpr std::int64_t kFull = AnswerRate::kBurst * 1000;
constexpr std::int64_t kCost = 1000;
}  // namespace

// Ten answers a second is ten thousandths per millisecond, so elapsed time times kPerSecond needs
// no division: 250 ms add 2500, two and a half answers.
void AnswerRate::Refill(Slot& slot, std::int64_t nowMs) {
    const std::int64_t elapsed = std::max<std::int64_t>(0, nowMs - slot.updatedMs);
    // Capped before multiplying: a slot untouched for days must not overflow.
    slot.milliTokens = std::min(kFull, slot.milliTokens + std::min(elapsed, kFull) * kPerSecond);
    slot.updatedMs = nowMs;
}

bool AnswerRate::Allow(std::string_view destination, std::int64_t nowMs) {
    Slot* slot = nullptr;
    Slot* reusable = nullptr;
    for (Slot& candidate : m_slots) {
        if (candidate.destination == destination && !destination.empty()) {
            slot = &candidate;
            break;
        }
        // The scan goes on after a reusable slot is found, because the destination's own, partly
        // drained bucket may sit further back.
        if (reusable != nullptr) continue;
        if (candidate.destination.empty()) {
            reusable = &candidate;
            continue;
        }
        Refill(candidate, nowMs);
        if (candidate.milliTokens == kFull) reusable = &candidate;
    }
    if (slot == nullptr) {
        // All slots belong to other destinations still short of a full bucket; evicting one would
        // forget what it has spent.
        if (reusable == nullptr) return false;
        slot = reusable;
        slot->destination = std::string(destination);
        slot->milliTokens = kFull;
        slot->updatedMs = nowMs;
    }
    Refill(*slot, nowMs);
    // A refusal costs nothing, so the fraction refilled so far still counts towards the next
    // answer.
    if (slot->milliTokens < kCost) return false;
    slot->milliTokens -= kCost;
    return true;
}

}  // namespace torvane
