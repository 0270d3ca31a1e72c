// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <vector>

#include "router/RouterLine.h"
#include "history/archive/ArchiveRow.h"
#include "platform/Clock.h"

namespace torvane {

// Turns the outcome of every line it keeps into an archive row: alerts shown, withheld or
// held back during a block, administrator messages shown or held back, unblocks. A repeat
// that the repeat filter held back, as its outcome says, folds into the alert row before it.
class ArchiveFeed : public ILineOutcomes {
public:
    // awaitsSight: whether the notice of an alert shown was put before someone (not muted),
    // whose row then waits to be seen; none: every row is seen from the start.
    explicit ArchiveFeed(const IClock& clock, std::function<bool(const LineOutcome&)> awaitsSight = nullptr);

    void Take(const LineOutcome& outcome) override;

    // From now on each new row gets a tag of its own (see ArchiveRow::tag), from 1 up.
    void TagRows() { m_tagging = true; }
    // The tag of the row the last outcome taken made; 0 when it made none (or tagging is off).
    std::uint64_t LastTag() const { return m_lastTag; }
    // The rows since the last call, oldest first.
    // Queues a seen mark (a row whose mark is not None) behind the rows made so far.
    void MarkSeen(ArchiveRow mark);
    // The rows and marks since the last call, oldest first.
    std::vector<ArchiveRow> TakeRows();
    // Today's attacks (attack and virus) and blocks, counted as rows are made.
    struct Today {
        std::string date;  // local "%Y-%m-%d"
        std::int64_t attacks = 0;
        std::int64_t blocks = 0;
        // Adds alerts of the kind to the count its kind tallies in, if any.
        void Add(const std::string& kind, std::int64_t alerts);
    };
    // The counts for the local day of nowUnix (zero after midnight until new alerts come).
    Today TodayCounts(std::int64_t nowUnix) const;
    // Adds what the archive held before this run to the counts made since: of the same day
    // they add up, of a later day they replace them, of an earlier one they are too old.
    void AddStored(const Today& stored);

private:
    ArchiveRow NewRow(const std::string& kind, const RouterLine& line);
    ArchiveRow AlertRow(const RouterLine& line);
    // alert: a shown alert, the only kind of row a repeat may fold into.
    void Add(ArchiveRow row, bool alert);
    void CountToday(const ArchiveRow& row);
    void FoldRepeat(const RouterLine& line);

    const IClock& m_clock;
    std::function<bool(const LineOutcome&)> m_awaitsSight;
    std::vector<ArchiveRow> m_rows;
    // The last row made is a shown alert (a repeat folds into it; never into a message, an
    // unblock, a withheld alert or a row held during a block, which the repeat filter did not
    // compare with).
    bool m_lastIsAlert = false;
    Today m_today;
    bool m_tagging = false;
    std::uint64_t m_nextTag = 0;
    std::uint64_t m_lastTag = 0;
};

// Local "%Y-%m-%d" of a moment.
std::string LocalDate(const IClock& clock, std::int64_t unixSeconds);

}  // namespace torvane
