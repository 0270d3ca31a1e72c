// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

// What the intake has done since the program started. Plain integers: everything runs on
// the one UI thread. Answers "is it listening?" and "why did that alert not show?".
struct IntakeCounters {
    std::uint64_t received = 0;        // datagrams read from the socket
    std::uint64_t accepted = 0;        // signed lines acted on (alert, message, unblock, command)
    std::uint64_t shown = 0;           // notices handed to the pop-up or the notification service
    std::uint64_t repeats = 0;         // notices swallowed by the repeat filter
    std::uint64_t heldWhileQuiet = 0;  // notices held back while notices were quiet (not in shown)
    std::uint64_t muted = 0;           // notices of alerts the user muted (not in shown)
    std::uint64_t answered = 0;        // answers sent to router commands
    std::uint64_t answersLimited = 0;  // answers not sent: too many to one destination or in all
    std::uint64_t answersRefused = 0;  // answers not sent: a destination that is never answered

    // Lines rejected, by cause.
    std::uint64_t rejectedNoAlert = 0;      // facility 16 without "[Alert]"
    std::uint64_t rejectedToken = 0;        // the token does not match the time code
    std::uint64_t rejectedClock = 0;        // the clock check withheld the notice (filed, not shown)
    std::uint64_t rejectedBlocked = 0;      // signed lines a block held back (alerts, messages filed)
    std::uint64_t rejectedReplay = 0;       // a signed time code seen first over a minute before
    std::uint64_t rejectedFacility = 0;     // another syslog facility than local0
    std::uint64_t rejectedMalformed = 0;    // no syslog header, or a broken relay prefix
    std::uint64_t rejectedOversize = 0;     // longer than 1500 bytes
    std::uint64_t rejectedSender = 0;       // a signed line from a sender that is not a pinned router
    std::uint64_t rejectedSwitchedOff = 0;  // an alert of a kind whose notices the user switched off

    // Datagrams lost before they could be read.
    std::uint64_t droppedKernel = 0;     // the socket's receive queue overflowed
    std::uint64_t droppedQueueFull = 0;  // the pending queue was full

    // Not a count of datagrams: entries of RouterAddresses that are no IPv4 address, as last read.
    std::uint64_t routerPinErrors = 0;

    std::int64_t lastAlertUnix = 0;  // when the last notice was accepted, 0 for none yet
};

// The counts of two owners together: each count is the sum, the last alert the later one.
IntakeCounters operator+(IntakeCounters a, const IntakeCounters& b);

// Why the receiver does not listen. SettingsUnreadable: the settings file, which may hold the
// router's key and addresses, exists but cannot be read, so the intake stays closed.
enum class ListenFailure { None, InUse, NeedsPrivileges, Refused, SettingsUnreadable };

struct ListenState {
    int port = 0;
    bool listening = false;
    ListenFailure failure = ListenFailure::None;
    bool dualStack = false;      // IPv6 and IPv4 on one socket
    int receiveBufferBytes = 0;  // what the kernel granted, 0 when unknown
};

// "in use", "needs privileges", "refused", "settings unreadable", or "" for none.
const char* ListenFailureName(ListenFailure failure);

// The answer to `torvane-alert status`: one "name: value" per line, each ended by '\n'.
// lastAlert: the local time of the last accepted notice, or "none".
std::string FormatStatus(const ListenState& listen, const IntakeCounters& counters, const std::string& lastAlert);
// The same counters on one line for a service manager's status, e.g. "listening on UDP 514;
// received 12, shown 3, repeats 0, answered 2, rejected 7, dropped 0; last alert none".
std::string FormatStatusLine(const ListenState& listen, const IntakeCounters& counters, const std::string& lastAlert);

}  // namespace torvane
