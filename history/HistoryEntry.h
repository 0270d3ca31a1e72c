// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "router/AlertRecord.h"

namespace torvane {

// One alert of the history: the nine fields of its line, each as the history file holds it
// (every "][" in a field written "] ["). A line of the file fills no AlertRecord: it has no
// category, direction or action key, and a hand-edited line may have fewer or more fields.
struct HistoryEntry {
    std::string systemTime;
    std::string routerTime;
    std::string sid;
    std::string attackType;
    std::string name;
    std::string severity;
    std::string source;
    std::string destination;
    std::string action;

    bool operator==(const HistoryEntry&) const = default;
};

// The fields in the order of the file's line and of the History window's columns.
inline constexpr std::array<std::string HistoryEntry::*, 9> kHistoryFields = {
    &HistoryEntry::systemTime, &HistoryEntry::routerTime,  &HistoryEntry::sid,
    &HistoryEntry::attackType, &HistoryEntry::name,        &HistoryEntry::severity,
    &HistoryEntry::source,     &HistoryEntry::destination, &HistoryEntry::action};

// A field as the history file holds it: every "][" in it written "] [", so that the file's
// separator never appears inside a field and a line always splits into its nine fields.
std::string HistoryField(std::string text);
// The entry an accepted alert files.
HistoryEntry HistoryEntryOf(const AlertRecord& record);
// "systemTime][routerTime][sid][attackType][name][severity][source][destination][action"
std::string HistoryLine(const HistoryEntry& entry);
std::string HistoryLine(const AlertRecord& record);
// A line of the file cut at every "][": its first nine pieces in field order, fields it
// lacks empty, pieces beyond the ninth not listed (the file keeps the line as it is).
HistoryEntry ReadHistoryLine(std::string_view line);

}  // namespace torvane
