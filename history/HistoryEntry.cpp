// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryEntry.h"

namespace torvane {

// Turns alerts into history lines and lines back into entries. HistoryEntryOf passes each field
// through HistoryField before HistoryLine joins them, so ReadHistoryLine can cut at the separator;
// reading does not take the added spaces out again.
std::string HistoryField(std::string text) {
    // In "a][b" the space goes in at 2, giving "a] [b", and the search resumes at 4, past the "[".
    for (std::size_t at = text.find("]["); at != std::string::npos; at = text.find("][", at + 3))
        text.insert(at + 1, 1, ' ');
    return text;
}

HistoryEntry HistoryEntryOf(const AlertRecord& r) {
    return {HistoryField(r.systemTime), HistoryField(r.routerTime),  HistoryField(r.sid),
            HistoryField(r.attackType), HistoryField(r.name),        HistoryField(r.severity),
            HistoryField(r.source),     HistoryField(r.destination), HistoryField(r.action)};
}

std::string HistoryLine(const HistoryEntry& entry) {
    std::string line;
    for (std::string HistoryEntry::*field : kHistoryFields) {
        if (field != kHistoryFields.front()) line += "][";
        line += entry.*field;
    }
    return line;
}

std::string HistoryLine(const AlertRecord& record) {
    return HistoryLine(HistoryEntryOf(record));
}

HistoryEntry ReadHistoryLine(std::string_view line) {
    HistoryEntry entry;
    std::size_t start = 0;
    for (std::string HistoryEntry::*field : kHistoryFields) {
        const std::size_t at = line.find("][", start);
        // With no further separator at is npos and substr takes the rest: "a][b" fills systemTime
        // and routerTime and leaves seven fields empty.
        entry.*field = line.substr(start, at - start);
        if (at == std::string_view::npos) break;
        start = at + 2;
    }
    return entry;
}

}  // namespace torvane
