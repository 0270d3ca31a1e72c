// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/IntakeCounters.h"

#include <algorithm>

namespace torvane {

// Merges the counts of the intake's parts and turns them, with the listening state, into text for
// people and service managers. The intake adds its receiver's and its screen's counts with the
// operator, which works on its own copy of the left side and leaves both operands alone. Both
// formatters only read what they are given and share the failure names; the long form prints each
// count by itself, while the short one folds rejections and drops into totals.
IntakeCounters operator+(IntakeCounters a, const IntakeCounters& b) {
    // The list is written by hand: a new counter missing here would keep the left side's value and
    // lose the right's. The members must share one type for the list to compile, which keeps the
    // signed lastAlertUnix out of it.
    for (auto member : {&IntakeCounters::received,
                        &IntakeCounters::accepted,
                        &IntakeCounters::shown,
                        &IntakeCounters::repeats,
                        &IntakeCounters::heldWhileQuiet,
                        &IntakeCounters::muted,
                        &IntakeCounters::answered,
                        &IntakeCounters::answersLimited,
                        &IntakeCounters::answersRefused,
                        &IntakeCounters::rejectedNoAlert,
                        &IntakeCounters::rejectedToken,
                        &IntakeCounters::rejectedClock,
                        &IntakeCounters::rejectedBlocked,
                        &IntakeCounters::rejectedReplay,
                        &IntakeCounters::rejectedFacility,
                        &IntakeCounters::rejectedMalformed,
                        &IntakeCounters::rejectedOversize,
                        &IntakeCounters::rejectedSender,
                        &IntakeCounters::rejectedSwitchedOff,
                        &IntakeCounters::droppedKernel,
                        &IntakeCounters::droppedQueueFull,
                        &IntakeCounters::routerPinErrors})
        a.*member += b.*member;
    // A time cannot be summed. 0 stands for no alert yet, so it gives way to a real time on the
    // other side: 0 and 1000 give 1000.
    a.lastAlertUnix = std::max(a.lastAlertUnix, b.lastAlertUnix);
    return a;
}

const char* ListenFailureName(ListenFailure failure) {
    // There is no default label, so a compiler that checks switches over enums can point out a
    // newly added cause.
    switch (failure) {
        case ListenFailure::InUse:
            return "in use";
        case ListenFailure::NeedsPrivileges:
            return "needs privileges";
        case ListenFailure::Refused:
            return "refused";
        case ListenFailure::SettingsUnreadable:
            return "settings unreadable";
        case ListenFailure::None:
            break;
    }
    return "";
}

std::string FormatStatus(const ListenState& listen, const IntakeCounters& c, const std::string& lastAlert) {
    std::string out;
    // Captures out by reference, so the order of the calls below is the order of the lines in the
    // answer.
    auto line = [&out](const char* name, const std::string& value) {
        out += name;
        out += ": ";
        out += value;
        out += '\n';
    };
    auto count = [&line](const char* name, std::uint64_t value) { line(name, std::to_string(value)); };
    line("listening", listen.listening ? "yes" : "no");
    line("port", std::to_string(listen.port));
    // Exactly one of "reason" and "addresses" appears, depending on the listening state, so a
    // reader of the answer must not count on a fixed number of lines.
    if (!listen.listening) line("reason", ListenFailureName(listen.failure));
    if (listen.listening) line("addresses", listen.dualStack ? "IPv6 and IPv4" : "IPv4");
    count("receive_buffer", static_cast<std::uint64_t>(listen.receiveBufferBytes));
    count("received", c.received);
    count("accepted", c.accepted);
    count("shown", c.shown);
    count("repeats", c.repeats);
    count("held_while_quiet", c.heldWhileQuiet);
    count("muted", c.muted);
    count("answered", c.answered);
    count("answers_limited", c.answersLimited);
    count("answers_refused", c.answersRefused);
    count("rejected_no_alert", c.rejectedNoAlert);
    count("rejected_token", c.rejectedToken);
    count("rejected_clock", c.rejectedClock);
    count("rejected_blocked", c.rejectedBlocked);
    count("rejected_replay", c.rejectedReplay);
    count("rejected_facility", c.rejectedFacility);
    count("rejected_malformed", c.rejectedMalformed);
    count("rejected_oversize", c.rejectedOversize);
    count("rejected_sender", c.rejectedSender);
    count("rejected_switched_off", c.rejectedSwitchedOff);
    count("dropped_kernel", c.droppedKernel);
    count("dropped_queue_full", c.droppedQueueFull);
    count("router_pin_errors", c.routerPinErrors);
    line("last_alert", lastAlert);
    return out;
}

std::string FormatStatusLine(const ListenState& listen, const IntakeCounters& c, const std::string& lastAlert) {
    // Each new rejection cause has to be added here as well as to the sum and the long form.
    // routerPinErrors stays out because it counts settings entries, not lines.
    const std::uint64_t rejected = c.rejectedNoAlert + c.rejectedToken + c.rejectedClock + c.rejectedBlocked +
                                   c.rejectedReplay + c.rejectedFacility + c.rejectedMalformed + c.rejectedOversize +
                                   c.rejectedSender + c.rejectedSwitchedOff;
    // The plus signs bind tighter than the ?:, so each branch is a whole phrase: port 514 already
    // taken gives "not listening on UDP 514 (in use)".
    std::string out = listen.listening ? "listening on UDP " + std::to_string(listen.port)
                                       : "not listening on UDP " + std::to_string(listen.port) + " (" +
                                             ListenFailureName(listen.failure) + ")";
    // Kernel and queue losses appear as one number: 3 and 2 give "dropped 5".
    out += "; received " + std::to_string(c.received) + ", shown " + std::to_string(c.shown) + ", repeats " +
           std::to_string(c.repeats) + ", answered " + std::to_string(c.answered) + ", rejected " +
           std::to_string(rejected) + ", dropped " + std::to_string(c.droppedKernel + c.droppedQueueFull) +
           "; last alert " + lastAlert;
    return out;
}

}  // namespace torvane
