// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LineGate.h"

#include "text/TextCut.h"

namespace torvane {

LineGate::LineGate(Services services)
    : m_s(services),
      m_block(m_s.timers,
              [this](int seconds) {
                  TellJudged(false);
                  m_s.notices.OnBlockTick(seconds);
              }),
      m_shownRepeats(m_s.interval),
      m_staleRepeats(m_s.interval) {
}

LineOutcome LineGate::Judge(RouterLine line) {
    LineOutcome outcome{std::move(line)};
    // Past the replay check: a line captured and played back from elsewhere does not count,
    // nor does it name the router of a notice.
    m_lastSignedSender = outcome.line.peer;
    outcome.fate = Act(outcome);
    TellJudged(true);
    m_s.outcomes.Take(outcome);
    return outcome;
}

void LineGate::TellJudged(bool lineJudged) {
    // The window's state first: the intake reads it once it sees the count.
    m_s.judged.blockOpen.store(m_block.IsOpen(), std::memory_order_release);
    if (lineJudged) m_s.judged.lines.fetch_add(1, std::memory_order_acq_rel);
}

LineFate LineGate::Act(LineOutcome& outcome) {
    const RouterLine& line = outcome.line;
    const LineKind kind = line.kind;
    const bool blocked = m_block.IsOpen() && kind != LineKind::Unblock;
    // A stale alert goes on to be filed, withheld; any other stale kind is refused.
    if (line.clock == ClockVerdict::Stale && kind != LineKind::Alert) {
        ++m_counters.rejectedClock;
        outcome.why = Rejection::Clock;
        return LineFate::Rejected;
    }
    switch (kind) {
        case LineKind::Query:
            // The intake answered it, in the chain of its own token, and counted it.
            return LineFate::Answered;
        case LineKind::Message:
            if (blocked) {
                ++m_counters.rejectedBlocked;
                return LineFate::DuringBlock;
            }
            ++m_counters.accepted;
            outcome.notice = std::make_shared<const Notice>(m_s.notices.ShowMessage(line.message, line.sender));
            CountShown(*outcome.notice);
            return LineFate::Shown;
        case LineKind::Unblock:
            ++m_counters.accepted;
            m_block.Close();
            m_s.notices.EndBlockNotice();
            return LineFate::Shown;
        case LineKind::Alert:
            break;
    }
    return FileAlert(outcome, blocked);
}

LineFate LineGate::FileAlert(LineOutcome& outcome, bool blocked) {
    const AlertRecord& alert = outcome.line.alert;
    if ((alert.category == "BLK" && !m_s.blockNotices) || (alert.category == "ATK" && !m_s.alertNotices)) {
        ++m_counters.rejectedSwitchedOff;
        return LineFate::SwitchedOff;
    }
    if (blocked) {
        // Kept on record, shown to nobody: a block re-sent every second must not erase what
        // else the router reports.
        ++m_counters.rejectedBlocked;
        return LineFate::DuringBlock;
    }
    if (outcome.line.clock == ClockVerdict::Stale) {
        // Perhaps a captured line played again: it starts no block and moves no threat count,
        // repeat filter or last-alert time; it is only filed.
        ++m_counters.rejectedClock;
        return m_staleRepeats.Repeats(StaleAlertKey(alert, m_key), m_s.clock.NowUnix()) ? LineFate::Repeat
                                                                                        : LineFate::Withheld;
    }
    ++m_counters.accepted;
    return ShowAlert(outcome);
}

LineFate LineGate::ShowAlert(LineOutcome& outcome) {
    const AlertRecord& alert = outcome.line.alert;
    const bool block = alert.category == "BLK";
    if (!block && alert.direction != "L2W") ++m_threatCount;
    Notice notice = m_s.notices.ComposeNotice(alert, outcome.line.sender, m_threatCount);
    // A block the repeat filter holds back still blocks, and starts over.
    if (block) m_block.Open();
    const std::int64_t now = m_s.clock.NowUnix();
    if (m_shownRepeats.Repeats(ShownAlertKey(alert, m_threatCount, m_key), now)) {
        ++m_counters.repeats;
        return LineFate::Repeat;
    }
    m_counters.lastAlertUnix = now;
    outcome.notice = std::make_shared<const Notice>(m_s.notices.ShowNotice(std::move(notice)));
    CountShown(*outcome.notice);
    return LineFate::Shown;
}

void LineGate::CountShown(const Notice& notice) {
    // What nobody saw is not counted as shown: `status` answers "why did that alert not show?".
    if (notice.muted)
        ++m_counters.muted;
    else if (notice.held)
        ++m_counters.heldWhileQuiet;
    else
        ++m_counters.shown;
}

}  // namespace torvane
