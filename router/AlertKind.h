// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// What an accepted line was: the archive keeps it in its kind column, `history --kind` and the
// archive window filter by it, the chart colours it.
enum class AlertKind { Attack, Virus, Block, Unblock, Message };

// Which of today's counts a kind adds to.
enum class KindTally { None, Attacks, Blocks };

struct AlertKindInfo {
    AlertKind kind;
    const char* name;         // in the archive, on the command line and in history's output
    const char* category;     // the router's category of its alert lines; nullptr for other lines
    const char* direction;    // with category: the lines' direction; nullptr for either
    const char* languageKey;  // its name in the archive window
    std::uint32_t colour;     // 0xRRGGBB of its bars in the chart
    KindTally tally;
};

// A line of a category is the row of its category and direction, else the row of its category
// that names no direction.
inline constexpr AlertKindInfo kAlertKindTable[] = {
    {AlertKind::Attack, "attack", "ATK", nullptr, "ARC_KindAttack", 0xD32F2F, KindTally::Attacks},
    {AlertKind::Virus, "virus", "ATK", "L2W", "ARC_KindVirus", 0x8E24AA, KindTally::Attacks},
    {AlertKind::Block, "block", "BLK", nullptr, "ARC_KindBlock", 0xF57C00, KindTally::Blocks},
    {AlertKind::Unblock, "unblock", nullptr, nullptr, "ARC_KindUnblock", 0x388E3C, KindTally::None},
    {AlertKind::Message, "message", nullptr, nullptr, "ARC_KindMessage", 0x1976D2, KindTally::None},
};

// The chart's colour of a kind this build does not know (an archive may hold one).
inline constexpr std::uint32_t kOtherKindColour = 0x757575;

const AlertKindInfo& KindInfo(AlertKind kind);
inline const char* KindName(AlertKind kind) {
    return KindInfo(kind).name;
}
// The row named name; nullptr for a name this build does not know.
const AlertKindInfo* FindKind(std::string_view name);
// The kind names joined by ", " as help and errors list them.
std::string KindNameList();
// The kind name of an alert line: an "ATK" from inside (L2W) is a virus leaving the host; a
// category the table does not know is kept in lower case as the router sent it.
std::string KindOfAlert(const std::string& category, const std::string& direction);

}  // namespace torvane
