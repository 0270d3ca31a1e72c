// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "intake/AlertLineParser.h"
#include "intake/AlertReceiver.h"
#include "intake/IntakeCounters.h"
#include "intake/IntakeRules.h"
#include "intake/Responder.h"
#include "platform/Clock.h"

namespace torvane {

// Where the lines that passed the screen go, in arrival order: signed, past the replay
// memory; alerts, messages and unblocks for the engine to act on, and queries already answered.
class IPassedLines {
public:
    IPassedLines() = default;
    IPassedLines(const IPassedLines&) = delete;
    IPassedLines& operator=(const IPassedLines&) = delete;
    virtual ~IPassedLines() = default;

    virtual void Pass(RouterLine line) = 0;
};

// Everything the intake decides about a datagram of the router's facility before the engine
// sees it: the "[Alert]" tag, the router pin (before any cipher work, so a flood from elsewhere
// is cheap), the token, the replay memory and the clock. Counts every line it drops, answers
// queries itself (refused during a block or when stale) and passes the rest on, the answered
// queries too. Owns the
// parser (key schedule and replay memory), the responder and its rules; runs on one thread.
class LineScreen : public IRouterDatagrams {
public:
    struct Services {
        const IClock& clock;
        IDatagramSender& sender;
        IPassedLines& passed;
        // The engine's block window as of the lines it judged; null: none is told (tests).
        const JudgedSoFar* judged = nullptr;
        // Hears the outcome of each line the screen drops or answers itself; null: nobody
        // (the program, where junk must cost nothing beyond its count).
        ILineOutcomes* kept = nullptr;
    };
    explicit LineScreen(Services services);

    void Take(const SyslogDatagram& datagram) override;
    // Checks with rules from the next line on.
    void SetRules(const IntakeRules& rules);
    const IntakeRules& Rules() const { return m_rules; }
    // Runs once per run for the first signed line from a sender outside the pin, with its address.
    void SetForeignSenderWarning(std::function<void(const std::string&)> warn) { m_warnForeign = std::move(warn); }
    // The lines dropped and the answers; every other count stays 0.
    IntakeCounters Counters() const { return m_counters + m_responder.Counters(); }
    // The lines passed on so far.
    std::uint64_t Passed() const { return m_passed; }

private:
    bool PassesPin(const std::string& peer, const std::string& sender);
    // Counts why a line read goes no further; None when it does.
    Rejection Refusal(const RouterLine& line);
    void Tell(const RouterLine& line, LineFate fate, Rejection why);
    void Answer(RouterLine line);
    // Whether the engine's block window is open once the lines passed so far are judged.
    bool BlockOpen() const;
    // Notes what a passed line does to the block window.
    void NoteBlock(const RouterLine& line);

    Services m_s;
    IntakeRules m_rules;
    AlertLineParser m_parser;
    Responder m_responder;
    IntakeCounters m_counters;
    bool m_foreignSenderWarned = false;
    std::function<void(const std::string&)> m_warnForeign;
    std::uint64_t m_passed = 0;
    // The last passed line that opens or closes the block, by its place among the passed
    // lines (0 for none), and what it does.
    std::uint64_t m_blockLine = 0;
    bool m_blockOpens = false;
};

}  // namespace torvane
