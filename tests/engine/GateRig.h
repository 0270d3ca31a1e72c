// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "engine/LineGate.h"
#include "fakes/RecordingNotices.h"
#include "history/HistoryLog.h"

namespace torvane::test {

// A line gate with its responder, fed lines as the parser reads them (signed, past the replay
// memory) so that names hold what no router line could carry; the history it files and every
// outcome are kept.
struct GateRig {
    GateRig(const IClock& clock, ITimers& timers, INoticeMaker& notices, const int& interval)
        : gate({interval, clock, timers, notices, outcomes, judged, alertNotices, blockNotices}) {}

    static RouterLine Signed(LineKind kind, const std::string& from) {
        RouterLine line;
        line.kind = kind;
        line.signature = LineSignature::Signed;
        line.sender = line.peer = from;
        return line;
    }
    LineOutcome Alert(AlertRecord alert, ClockVerdict clock = ClockVerdict::Unchecked,
                      const std::string& from = "192.168.1.1") {
        RouterLine line = Signed(LineKind::Alert, from);
        line.alert = std::move(alert);
        line.clock = clock;
        return gate.Judge(std::move(line));
    }
    LineOutcome Message(const std::string& text, const std::string& from = "192.168.1.1") {
        RouterLine line = Signed(LineKind::Message, from);
        line.message = text;
        return gate.Judge(std::move(line));
    }
    LineOutcome Unblock() { return gate.Judge(Signed(LineKind::Unblock, "192.168.1.1")); }

    struct Outcomes : ILineOutcomes {
        std::vector<LineOutcome> taken;
        std::vector<AlertRecord> filed;  // what the history file gets
        void Take(const LineOutcome& outcome) override {
            taken.push_back(outcome);
            if (FiledInHistory(outcome)) filed.push_back(outcome.line.alert);
        }
    } outcomes;
    JudgedSoFar judged;
    bool alertNotices = true;
    bool blockNotices = true;
    LineGate gate;
};

}  // namespace torvane::test
