// SPDX-License-Identifier: GPL-3.0-or-later
#include "router/AlertKind.h"

namespace torvane {

// Answers lookups in kAlertKindTable by enum value, by name, or by category and direction. The
// enum value is the row index, so rows must keep the enum's order.
const AlertKindInfo& KindInfo(AlertKind kind) {
    return kAlertKindTable[static_cast<int>(kind)];
}

const AlertKindInfo* FindKind(std::string_view name) {
    for (const AlertKindInfo& k : kAlertKindTable)
        if (name == k.name) return &k;
    return nullptr;
}

std::string KindNameList() {
    std::string list;
    for (const AlertKindInfo& k : kAlertKindTable)
        list += (list.empty() ? "" : ", ") + std::string(k.name);
    return list;
}

std::string KindOfAlert(const std::string& category, const std::string& direction) {
    const AlertKindInfo* any = nullptr;
    for (const AlertKindInfo& k : kAlertKindTable) {
        if (k.category == nullptr || category != k.category) continue;
        // Only remembered, as a later row may name the direction: "ATK" with "L2W" passes attack
        // and returns virus, while "ATK" with "W2L" falls back to attack.
        if (k.direction == nullptr)
            any = &k;
        else if (direction == k.direction)
            return k.name;
    }
    if (any != nullptr) return any->name;
    std::string kind = category;
    for (char& c : kind)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return kind;
}

}  // namespace torvane
