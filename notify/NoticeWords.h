// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <initializer_list>
#include <string>

#include "lang/LanguageTable.h"
#include "notify/Notice.h"

namespace torvane {

// The words a notice's fields read as in one language: the language table's texts and the
// router's values, each without the blanks and marks a layout puts between them. Every
// view arranges these in its own layout; none looks a key up itself.
struct NoticeWords {
    std::string title;   // empty for messages
    std::string lead;    // "The host has been attacked by" or "The host may be infected by"
    std::string name;    // the threat's name in quotes, with the full stop
    std::string has;     // "has"
    std::string action;  // "blocked", "passed", ...
    std::string attack;  // "the attack."
    std::string severityLabel;
    std::string severity;
    std::string countLabel;  // "Total number of threats detected:"
    std::string count;
    std::string advice;     // "Please contact your system administrator for further help."
    std::string blockLine;  // what the router did, read after its name
    std::string lockLabel;  // "Locked Time:"
    std::string seconds;    // the block's seconds so far
    std::string ofTotal;    // "/300 (Sec)"
    std::string message;
    // "12 times since 14:02" for an incident of more than one alert, else empty.
    std::string incident;
    // A summary's or a catch-up's sentence: "23 alerts in 10 s: 19 attacks, 4 blocks".
    std::string tally;
    // A desktop notification's summary: what happened, with what changes ("Slammer.Worm
    // blocked (High)", "Network access blocked, 1/300 s").
    std::string summary;
};

// The text with %1, %2, ... replaced by the values, in one pass: a value that holds "%2"
// (a threat's name comes from the network) stays as it is.
std::string FillIn(const std::string& text, std::initializer_list<std::string> values);

NoticeWords WordsOf(const Notice& notice, const LanguageTable& language);

// The tally's parts that are not 0, joined: "19 attacks, 4 blocks".
std::string TallyParts(const NoticeTally& tally, const LanguageTable& language);

// The router as the notices name it: the subject of an attack's action and of a block.
inline constexpr char kSenderText[] = "Torvane ZeravPro Router ";

}  // namespace torvane
