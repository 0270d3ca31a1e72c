// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "decoding/AlertRecord.h"
#include "decoding/RouterValues.h"
#include "decoding/SyslogDatagram.h"
#include "decoding/TimeCheckSettings.h"
#include "decoding/TokenCipher.h"
#include "platform/Clock.h"

namespace torvane {

// What a signed router line asks for. A block is an alert of category "BLK".
enum class LineKind { Alert, Message, Unblock, Query };

// How far a line got through the checks that need no memory of earlier lines.
enum class LineSignature {
    NoAlertTag,  // no "[Alert]": not a router line at all
    NoCipher,    // the token could not be computed (the cipher refused the key)
    BadToken,    // the token does not match its time code
    Signed,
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
    // The clock check (when it is on): whether the time code is current, and until when no
    // threshold could call it current; the token, which the replay memory keeps.
    bool current = true;
    std::int64_t expiresUnix = 0;
    CipherBlock token{};
    AlertRecord alert;    // kind Alert: the fields cut from the line
    std::string message;  // kind Message: the administrator's text; kind Query: the whole line
};

// Reads a datagram's line: its kind, its signature, its clock verdict and its fields. Changes
// nothing but the cipher's chain, which restarts for every line.
RouterLine ReadRouterLine(const SyslogDatagram& datagram, const RouterValues& router,
                          const TimeCheckSettings& timeCheck, const IClock& clock, TokenCipher& cipher);

// Text between the last '=' and the last ']' of a line.
std::string LastEqualsValue(const std::string& line);

}  // namespace torvane
