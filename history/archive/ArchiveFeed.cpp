// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/ArchiveFeed.h"

#include <cstdio>
#include <utility>

namespace torvane {

std::string LocalDate(const IClock& clock, std::int64_t unixSeconds) {
    return LocalTimeText(clock, unixSeconds, TimeTextStyle::Date);
}

ArchiveFeed::ArchiveFeed(INoticeSink& next, const ReceiverState& state, const IClock& clock,
                         std::function<const SyslogDatagram*()> current)
    : m_next(next), m_state(state), m_clock(clock), m_current(std::move(current)) {
}

ArchiveRow ArchiveFeed::NewRow(const std::string& kind) {
    ArchiveRow row;
    row.kind = kind;
    row.receivedUnix = m_clock.NowUnix();
    if (const SyslogDatagram* datagram = m_current ? m_current() : nullptr) {
        row.received = datagram->receiveTime;
        row.routerTime = datagram->routerTime;
        row.router = datagram->sourceAddress;
    }
    return row;
}

void ArchiveFeed::CountToday(const ArchiveRow& row) {
    const std::string date = row.received.substr(0, 10);
    if (date != m_today.date) m_today = Today{date, 0, 0};
    m_today.Add(row.kind, 1);
}

void ArchiveFeed::Add(ArchiveRow row, bool alert) {
    CountToday(row);
    m_lastIsAlert = alert;
    m_rows.push_back(std::move(row));
}

ArchiveRow ArchiveFeed::AlertRow(const AlertRecord& alert, int showFlag) {
    ArchiveRow row = NewRow(KindOfAlert(alert.category, alert.direction));
    row.received = alert.systemTime;
    row.routerTime = alert.routerTime;
    row.name = alert.name;
    row.action = alert.action;
    row.severity = alert.severity;
    row.source = alert.source;
    row.destination = alert.destination;
    row.sid = alert.sid;
    row.attackType = alert.attackType;
    row.withheld = showFlag == 0;
    return row;
}

ArchiveRow ArchiveFeed::MessageRow(const std::string& message) {
    ArchiveRow row = NewRow(KindName(AlertKind::Message));
    row.name = kMessageMark + message;
    return row;
}

void ArchiveFeed::ComposeNotice(AlertRecord alert, int showFlag) {
    ArchiveRow row = AlertRow(alert, showFlag);
    const std::uint64_t repeatsBefore = m_state.m_counters.repeats;
    m_next.ComposeNotice(std::move(alert), showFlag);
    if (m_state.m_counters.repeats != repeatsBefore && m_lastIsAlert) {
        CountToday(row);
        if (!m_rows.empty()) {
            ++m_rows.back().count;
        } else {
            // The row it repeats was handed to the writer already.
            ArchiveRow fold;
            fold.foldIntoPrevious = true;
            m_rows.push_back(std::move(fold));
        }
        return;
    }
    // A withheld alert never reached the repeat filter either.
    Add(std::move(row), showFlag != 0);
}

void ArchiveFeed::ShowMessage(const std::string& message) {
    m_next.ShowMessage(message);
    Add(MessageRow(message), false);
}

void ArchiveFeed::FileDuringBlock(AlertRecord alert, int showFlag) {
    ArchiveRow row = AlertRow(alert, showFlag);
    row.duringBlock = true;
    Add(std::move(row), false);
    m_next.FileDuringBlock(std::move(alert), showFlag);
}

void ArchiveFeed::FileMessageDuringBlock(const std::string& message) {
    ArchiveRow row = MessageRow(message);
    row.duringBlock = true;
    Add(std::move(row), false);
    m_next.FileMessageDuringBlock(message);
}

void ArchiveFeed::EndBlockNotice() {
    m_next.EndBlockNotice();
    Add(NewRow(KindName(AlertKind::Unblock)), false);
}

std::vector<ArchiveRow> ArchiveFeed::TakeRows() {
    return std::exchange(m_rows, {});
}

ArchiveFeed::Today ArchiveFeed::TodayCounts(std::int64_t nowUnix) const {
    const std::string date = LocalDate(m_clock, nowUnix);
    return date == m_today.date ? m_today : Today{date, 0, 0};
}

void ArchiveFeed::Today::Add(const std::string& kind, std::int64_t alerts) {
    const AlertKindInfo* info = FindKind(kind);
    if (info == nullptr) return;
    if (info->tally == KindTally::Attacks) attacks += alerts;
    if (info->tally == KindTally::Blocks) blocks += alerts;
}

}  // namespace torvane
