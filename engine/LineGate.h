// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <functional>
#include <string>

#include "intake/IntakeCounters.h"
#include "router/RouterLine.h"
#include "router/RouterPin.h"
#include "router/RouterValues.h"
#include "router/TimeCheckSettings.h"
#include "engine/BlockWindow.h"
#include "engine/RepeatFilter.h"
#include "intake/IntakeRules.h"
#include "intake/LineScreen.h"
#include "notify/NoticeMaker.h"
#include "platform/Clock.h"
#include "platform/Timers.h"

namespace torvane {

// Decides what becomes of each line the intake passed on (signed, past the replay memory; a
// query already answered) and makes its one outcome: the clock verdict, the block window, the
// notice switches and the repeat filter. Notices are composed and shown through the notice
// maker, and every outcome, in arrival order, goes to the outcomes. Owns the block window, the
// repeat filters, the threat count and the counts of the lines it judged (the switches and the
// interval are the settings', read where they are kept);
// tells the intake, through judged, how far it got and whether the block window is open.
class LineGate : public IPassedLines {
public:
    struct Services {
        const int& interval;  // the repeat threshold in seconds, 0 = none
        const IClock& clock;
        ITimers& timers;
        INoticeMaker& notices;
        ILineOutcomes& outcomes;
        JudgedSoFar& judged;
        // Whether alerts ("ATK") and blocks ("BLK") are shown at all.
        const bool& alertNotices;
        const bool& blockNotices;
    };
    explicit LineGate(Services services);

    void Pass(RouterLine line) override { Judge(std::move(line)); }
    // Decides the fate of a line with a good token, past the replay memory, hands its outcome
    // on and returns it.
    LineOutcome Judge(RouterLine line);

    // The count of router list entries that are no address, as last read.
    void SetPinErrors(std::size_t invalidEntries) { m_counters.routerPinErrors = invalidEntries; }
    const BlockWindow& Block() const { return m_block; }
    // Attacks on this host so far; the notices show it.
    int ThreatCount() const { return m_threatCount; }
    // The counts of lines; those of the socket and the answers stay 0.
    const IntakeCounters& Counters() const { return m_counters; }
    // An alert shown before this run (the archive keeps it): the last alert unless a later one came.
    void KnowShownBefore(std::int64_t unixSeconds) {
        m_counters.lastAlertUnix = std::max(m_counters.lastAlertUnix, unixSeconds);
    }
    // The peer of the last line with a good token, "" for none yet.
    const std::string& LastSignedSender() const { return m_lastSignedSender; }

private:
    // Tells the intake the block window's state once a line is judged, or the timer moved it.
    void TellJudged(bool lineJudged);
    // Acts on a signed line by its kind; sets the outcome's why and notice.
    LineFate Act(LineOutcome& outcome);
    LineFate FileAlert(LineOutcome& outcome, bool blocked);
    LineFate ShowAlert(LineOutcome& outcome);
    // Counts a notice handed to the notice maker as shown, held or muted.
    void CountShown(const Notice& notice);

    Services m_s;
    BlockWindow m_block;
    RepeatFilter m_shownRepeats;
    RepeatFilter m_staleRepeats;
    std::string m_key;  // the repeat filters' key, its room kept from line to line
    int m_threatCount = 0;
    IntakeCounters m_counters;
    std::string m_lastSignedSender;
};

}  // namespace torvane
