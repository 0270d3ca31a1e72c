// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "router/AlertRecord.h"
#include "router/TokenCipher.h"

namespace torvane {

struct Notice;

// What leads an administrator message in its stored and printed text form.
inline constexpr char kMessageMark[] = "[MORVESTAL]";

// What a signed router line asks for. A block is an alert of category "BLK".
enum class LineKind { Alert, Message, Unblock, Query };

// How far a line got through the checks of its token.
enum class LineSignature {
    NoAlertTag,  // no "[Alert]": not a router line at all
    NoCipher,    // the token could not be computed (the cipher refused the key)
    BadToken,    // the token does not match its time code
    Replayed,    // signed, with a current time code seen first long before: played back
    Signed,
};

// What the clock check said of a signed line's time code.
enum class ClockVerdict {
    Unchecked,  // the check is off
    Current,
    Stale,  // an alert is filed, withheld; any other kind is refused
};

// One router line as read from one datagram, before anything decides what becomes of it.
struct RouterLine {
    LineKind kind = LineKind::Alert;
    LineSignature signature = LineSignature::NoAlertTag;
    std::string sender;  // the first sender, as a relay prefix names it
    std::string peer;    // the address the datagram came from
    bool relayed = false;
    std::string received;  // local "%Y-%m-%d %H:%M:%S"
    std::string routerTime;
    // The clock check, and until when no threshold could call the time code current; the
    // token, which the replay memory keeps.
    ClockVerdict clock = ClockVerdict::Unchecked;
    std::int64_t expiresUnix = 0;
    CipherBlock token{};
    AlertRecord alert;    // kind Alert: the fields cut from the line
    std::string message;  // kind Message: the administrator's text; kind Query: the whole line
};

// What became of a line.
enum class LineFate {
    Shown,        // a notice (an alert, a block, a message) or an unblock acted on
    Repeat,       // an alert the repeat filter held back; a stale one is still kept on record, once
    Withheld,     // an alert the clock check withheld: filed, never shown
    DuringBlock,  // an alert or message that came during a block: kept on record only
    SwitchedOff,  // an alert of a kind whose notices are switched off
    Answered,     // a query handed to the answer policy
    Rejected,     // dropped: see why
};

// Why a line was dropped.
enum class Rejection { None, NotRouterLine, Sender, NoCipher, Token, Replay, Clock, Blocked };

// One line and what became of it, made once and handed to each consumer in arrival order.
struct LineOutcome {
    RouterLine line;
    LineFate fate = LineFate::Rejected;
    Rejection why = Rejection::None;
    // The notice shown for it, exactly as the notifier got it; none for lines that showed nothing.
    std::shared_ptr<const Notice> notice = nullptr;
};

// A consumer of outcomes (the history file, the archive, whoever follows the engine).
class ILineOutcomes {
public:
    ILineOutcomes() = default;
    ILineOutcomes(const ILineOutcomes&) = delete;
    ILineOutcomes& operator=(const ILineOutcomes&) = delete;
    virtual ~ILineOutcomes() = default;

    virtual void Take(const LineOutcome& outcome) = 0;
};

}  // namespace torvane
