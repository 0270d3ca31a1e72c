// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/ArchiveFeed.h"

#include <cstdio>
#include <utility>

#include "decoding/NoticeSink.h"

namespace torvane {

std::string KindOfAlert(const std::string& category, const std::string& direction) {
    if (category == "ATK") return direction == "L2W" ? kKindVirus : kKindAttack;
    if (category == "BLK") return kKindBlock;
    std::string kind = category;
    for (char& c : kind)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return kind;
}

std::string LocalDate(const IClock& clock, std::int64_t unixSeconds) {
    const CivilTime t = clock.ToLocal(unixSeconds);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
    return text;
}

ArchiveFeed::ArchiveFeed(const IClock& clock) : m_clock(clock) {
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

void ArchiveFeed::CountToday(const ArchiveRow& row) {
    const std::string date = row.received.substr(0, 10);
    if (date != m_today.date) m_today = Today{date, 0, 0};
    if (row.kind == kKindAttack || row.kind == kKindVirus) ++m_today.attacks;
    if (row.kind == kKindBlock) ++m_today.blocks;
}

void ArchiveFeed::Add(ArchiveRow row, bool alert) {
    CountToday(row);
    m_lastIsAlert = alert;
    m_rows.push_back(std::move(row));
}

ArchiveRow ArchiveFeed::AlertRow(const RouterLine& line) {
    const AlertRecord& alert = line.alert;
    ArchiveRow row = NewRow(KindOfAlert(alert.category, alert.direction), line);
    row.received = alert.systemTime;
    row.routerTime = alert.routerTime;
    row.name = alert.name;
    row.action = alert.action;
    row.severity = alert.severity;
    row.source = alert.source;
    row.destination = alert.destination;
    row.sid = alert.sid;
    row.attackType = alert.attackType;
    row.withheld = !line.current;
    return row;
}

void ArchiveFeed::FoldRepeat(const RouterLine& line) {
    CountToday(AlertRow(line));
    if (!m_rows.empty()) {
        ++m_rows.back().count;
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
    const bool kept = fate == LineFate::Shown || fate == LineFate::DuringBlock ||
                      (line.kind == LineKind::Alert && (fate == LineFate::Repeat || fate == LineFate::Withheld));
    if (!kept) return;
    if (line.kind == LineKind::Alert && fate == LineFate::Repeat && m_lastIsAlert) {
        FoldRepeat(line);
        return;
    }
    ArchiveRow row = line.kind == LineKind::Alert     ? AlertRow(line)
                     : line.kind == LineKind::Message ? NewRow(kKindMessage, line)
                                                      : NewRow(kKindUnblock, line);
    if (line.kind == LineKind::Message) row.name = kMessageMark + line.message;
    row.duringBlock = fate == LineFate::DuringBlock;
    // A withheld alert, or one held during a block, never reached the repeat filter.
    Add(std::move(row), line.kind == LineKind::Alert && fate == LineFate::Shown);
}

std::vector<ArchiveRow> ArchiveFeed::TakeRows() {
    return std::exchange(m_rows, {});
}

ArchiveFeed::Today ArchiveFeed::TodayCounts(std::int64_t nowUnix) const {
    const std::string date = LocalDate(m_clock, nowUnix);
    return date == m_today.date ? m_today : Today{date, 0, 0};
}

}  // namespace torvane
