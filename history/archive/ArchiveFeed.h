// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <vector>

#include "decoding/NoticeSink.h"
#include "decoding/ReceiverState.h"
#include "decoding/SyslogDatagram.h"
#include "history/archive/ArchiveRow.h"
#include "platform/Clock.h"

namespace torvane {

// Sits between the line parser and the notice composer and turns every accepted alert,
// administrator message and unblock, and every one a block held back, into an archive row,
// passing each call on unchanged.
// A repeat that the composer's repeat filter holds back folds into the alert row before it.
class ArchiveFeed : public INoticeSink {
public:
    // current returns the datagram being parsed (for its sender and times), or nullptr.
    ArchiveFeed(INoticeSink& next, const ReceiverState& state, const IClock& clock,
                std::function<const SyslogDatagram*()> current);

    void ComposeNotice(AlertRecord alert, int showFlag) override;
    void ShowMessage(const std::string& message) override;
    void EndBlockNotice() override;
    // Rows marked as arriving during a block; the composer is told nothing.
    void FileDuringBlock(AlertRecord alert, int showFlag) override;
    void FileMessageDuringBlock(const std::string& message) override;

    // The rows since the last call, oldest first.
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
    // Starts the day's counts from what the archive already holds.
    void SetToday(Today today) { m_today = std::move(today); }

private:
    ArchiveRow NewRow(const std::string& kind);
    ArchiveRow AlertRow(const AlertRecord& alert, int showFlag);
    ArchiveRow MessageRow(const std::string& message);
    // alert: a composed alert, the only kind of row a repeat may fold into.
    void Add(ArchiveRow row, bool alert);
    void CountToday(const ArchiveRow& row);

    INoticeSink& m_next;
    const ReceiverState& m_state;
    const IClock& m_clock;
    std::function<const SyslogDatagram*()> m_current;
    std::vector<ArchiveRow> m_rows;
    // The last row made is a composed alert (a repeat folds into it; never into a message, an
    // unblock, a withheld alert or a row held during a block, which the repeat filter did not
    // compare with).
    bool m_lastIsAlert = false;
    Today m_today;
};

// Local "%Y-%m-%d" of a moment.
std::string LocalDate(const IClock& clock, std::int64_t unixSeconds);

}  // namespace torvane
