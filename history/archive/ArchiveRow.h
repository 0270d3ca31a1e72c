// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "router/AlertKind.h"

namespace torvane {

// What a writer input that is no row marks as seen.
enum class SeenMark {
    None,   // a row to write
    Row,    // the row of id
    Alike,  // the newest unseen row of its kind, received text, name, source and destination
    All,    // every row
};

// One accepted alert as the archive keeps it.
struct ArchiveRow {
    std::int64_t id = 0;            // given by the archive; 0 before it is written
    std::int64_t receivedUnix = 0;  // seconds since the epoch, when it was received
    std::string received;           // the same instant as local "%Y-%m-%d %H:%M:%S"
    std::string routerTime;         // as the router's syslog header said it
    std::string kind;               // an AlertKind's name, or a category it does not know
    std::string name;               // threat or virus name; the text of a message
    std::string action;
    std::string severity;     // "L", "M", "H" or empty
    std::string source;       // address:port
    std::string destination;  // address:port
    std::string router;       // the sender of the line (the first one, behind a relay)
    std::string sid;
    std::string attackType;
    bool withheld = false;   // the router clock check kept it from popping up
    std::int64_t count = 1;  // times it came; repeats inside the repeat interval fold in
    // Came while a block was in force: kept, never shown.
    bool duringBlock = false;
    // Writer input only: add count to the row written last instead of writing a new one.
    bool foldIntoPrevious = false;
    // Writer input only: when not 0, the writer hands this tag back with the id it gave the row.
    std::uint64_t tag = 0;
    // Whether someone saw it: its notice was clicked or History showed it. A row that showed
    // no notice (withheld, held during a block, muted, a message) is seen from the start.
    bool seen = true;
    // Writer input only: instead of writing this row, mark rows seen.
    SeenMark mark = SeenMark::None;

    bool operator==(const ArchiveRow&) const = default;
};

}  // namespace torvane
