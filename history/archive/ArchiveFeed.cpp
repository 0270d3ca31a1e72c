// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/ArchiveFeed.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace torvane {

// Take decides which line outcomes become rows and queues them in m_rows, where fold rows and seen
// marks wait in the same order until TakeRows empties it. Each new row and each folded repeat also
// passes through CountToday, so the day's counts do not depend on the queue. m_lastIsAlert
// outlives TakeRows, because a repeat may come after its alert's row has left.
std::string LocalDate(const IClock& clock, std::int64_t unixSeconds) {
    return LocalTimeText(clock, unixSeconds, TimeTextStyle::Date);
}

ArchiveFeed::ArchiveFeed(const IClock& clock, std::function<bool(const LineOutcome&)> awaitsSight)
    : m_clock(clock), m_awaitsSight(std::move(awaitsSight)) {
}

ArchiveRow ArchiveFeed::NewRow(const std::string& kind, const RouterLine& line) {
    ArchiveRow row;
    row.kind = kind;
    row.receivedUnix = m_clock.NowUnix();
    row.received = line.received;
    row.routerTime = line.routerTime;
    row.router = line.sender;
    return row;
}

// The first ten characters of received are the day; any other date than the one held, even an
// earlier one, restarts both counts at zero.
void ArchiveFeed::CountToday(const ArchiveRow& row) {
    const std::string date = row.received.substr(0, 10);
    if (date != m_today.date) m_today = Today{date, 0, 0};
    m_today.Add(row.kind, 1);
}

void ArchiveFeed::Add(ArchiveRow row, bool alert) {
    CountToday(row);
    // Raised before use, so the first tag is 1 and 0 stays free to mean no row.
    if (m_tagging) row.tag = m_lastTag = ++m_nextTag;
    m_lastIsAlert = alert;
    m_rows.push_back(std::move(row));
}

ArchiveRow ArchiveFeed::AlertRow(const RouterLine& line) {
    const AlertRecord& alert = line.alert;
    ArchiveRow row = NewRow(KindOfAlert(alert.category, alert.direction), line);
    // The alert's own times replace those NewRow copied from the line; receivedUnix stays the
    // clock's.
    row.received = alert.systemTime;
    row.routerTime = alert.routerTime;
    row.name = alert.name;
    row.action = alert.action;
    row.severity = alert.severity;
    row.source = alert.source;
    row.destination = alert.destination;
    row.sid = alert.sid;
    row.attackType = alert.attackType;
    row.withheld = line.clock == ClockVerdict::Stale;
    return row;
}

void ArchiveFeed::FoldRepeat(const RouterLine& line) {
    // A repeat makes no alert row but still counts for today, so this temporary row only supplies
    // its kind and date.
    CountToday(AlertRow(line));
    // Past any seen marks queued since the row it repeats.
    const auto last =
        std::find_if(m_rows.rbegin(), m_rows.rend(), [](const ArchiveRow& row) { return row.mark == SeenMark::None; });
    if (last != m_rows.rend()) {
        // The row found may itself be a waiting fold row; its count then grows, and further
        // repeats need no second one.
        ++last->count;
        return;
    }
    // The row it repeats was handed to the writer already.
    ArchiveRow fold;
    fold.foldIntoPrevious = true;
    m_rows.push_back(std::move(fold));
}

void ArchiveFeed::Take(const LineOutcome& outcome) {
    const RouterLine& line = outcome.line;
    const LineFate fate = outcome.fate;
    // Cleared before the early returns, so a dropped or folded line does not report an earlier
    // row's tag.
    m_lastTag = 0;
    const bool kept = fate == LineFate::Shown || fate == LineFate::DuringBlock ||
                      (line.kind == LineKind::Alert && (fate == LineFate::Repeat || fate == LineFate::Withheld));
    if (!kept) return;
    // A stale repeat (filed once in the history) keeps a row of its own, withheld, as every
    // withheld line does.
    if (line.kind == LineKind::Alert && fate == LineFate::Repeat && line.clock != ClockVerdict::Stale &&
        m_lastIsAlert) {
        FoldRepeat(line);
        return;
    }
    ArchiveRow row = line.kind == LineKind::Alert     ? AlertRow(line)
                     : line.kind == LineKind::Message ? NewRow(KindName(AlertKind::Message), line)
                                                      : NewRow(KindName(AlertKind::Unblock), line);
    if (line.kind == LineKind::Message) row.name = kMessageMark + line.message;
    row.duringBlock = fate == LineFate::DuringBlock;
    // Only an alert whose notice someone was shown waits to be seen.
    row.seen = !(line.kind == LineKind::Alert && fate == LineFate::Shown && m_awaitsSight && m_awaitsSight(outcome));
    // A withheld alert, or one held during a block, never reached the repeat filter.
    Add(std::move(row), line.kind == LineKind::Alert && fate == LineFate::Shown);
}

void ArchiveFeed::MarkSeen(ArchiveRow mark) {
    if (mark.mark != SeenMark::None) m_rows.push_back(std::move(mark));
}

std::vector<ArchiveRow> ArchiveFeed::TakeRows() {
    return std::exchange(m_rows, {});
}

ArchiveFeed::Today ArchiveFeed::TodayCounts(std::int64_t nowUnix) const {
    const std::string date = LocalDate(m_clock, nowUnix);
    return date == m_today.date ? m_today : Today{date, 0, 0};
}

// Adds on each call, so stored counts must be given once: 3 attacks stored and 2 made since give
// 5, and a second call would give 8.
void ArchiveFeed::AddStored(const Today& stored) {
    // "%Y-%m-%d" sorts as the days do.
    if (stored.date == m_today.date) {
        m_today.attacks += stored.attacks;
        m_today.blocks += stored.blocks;
    } else if (stored.date > m_today.date) {
        m_today = stored;
    }
}

void ArchiveFeed::Today::Add(const std::string& kind, std::int64_t alerts) {
    const AlertKindInfo* info = FindKind(kind);
    // An unknown kind changes neither count.
    if (info == nullptr) return;
    if (info->tally == KindTally::Attacks) attacks += alerts;
    if (info->tally == KindTally::Blocks) blocks += alerts;
}

}  // namespace torvane
