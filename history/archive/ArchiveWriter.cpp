// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/ArchiveWriter.h"

#include <algorithm>
#include <utility>

#include "history/archive/ArchiveReader.h"
#include "router/AlertKind.h"

namespace torvane {

namespace {

// The day's attacks and blocks as the archive holds them, folded repeats too.
ArchiveFeed::Today StoredCounts(const std::string& path, const ArchiveDay& day) {
    ArchiveFeed::Today today{day.date, 0, 0};
    ArchiveReader reader;
    if (day.date.empty() || !reader.Open(path)) return today;
    ArchiveFilter filter;
    filter.sinceUnix = day.sinceUnix;
    for (const ArchiveBucket& bucket : reader.Buckets(filter, false))
        if (bucket.start == day.date) today.Add(bucket.kind, bucket.alerts);
    return today;
}

// The newest row that was shown as a notice: an attack, virus or block neither withheld nor
// held during a block (a repeat folds into its row and was not shown). Looks no further back
// than a few pages, so that an archive of withheld rows does not slow the start.
std::int64_t StoredLastAlert(const std::string& path) {
    constexpr int kPageRows = 256;
    constexpr int kMostRows = 4 * kPageRows;
    ArchiveReader reader;
    if (!reader.Open(path)) return 0;
    ArchiveFilter filter;
    for (const AlertKindInfo& kind : kAlertKindTable)
        if (kind.tally != KindTally::None) filter.kinds.emplace_back(kind.name);
    std::int64_t last = 0;
    int seen = 0;
    reader.ForEach(filter, {}, kPageRows, [&](const ArchiveRow& row) {
        if (!row.withheld && !row.duringBlock) last = row.receivedUnix;
        return last == 0 && ++seen < kMostRows;
    });
    return last;
}

}  // namespace

ArchiveWriter::ArchiveWriter(std::string path, ArchiveRetention retention, std::function<std::int64_t()> nowUnix,
                             ArchiveDay day, std::function<void(const ArchiveOpening&)> opened,
                             std::function<void(const ArchiveRowIds&)> written,
                             std::function<void(std::int64_t unseen)> unseen)
    : m_path(std::move(path)),
      m_retention(retention),
      m_nowUnix(std::move(nowUnix)),
      m_day(std::move(day)),
      m_onOpened(std::move(opened)),
      m_onWritten(std::move(written)),
      m_onUnseen(std::move(unseen)),
      m_thread(
          {.maxQueued = kMaxQueuedRows,
           .whenFull = BackgroundWriter<ArchiveRow>::WhenFull::RefuseNewest,
           .joinUpTo = 8192},
          [this](BackgroundWriter<ArchiveRow>::Batch& batch) { return Write(batch.items); },
          // Retention works in small steps while nothing waits, and once at start, where the
          // archive opens unless a batch came first.
          [this] { return TrimStep(); }) {
    m_thread.Start();
}

bool ArchiveWriter::EnsureOpen() {
    if (m_state != State::Opening) return m_state == State::Open;
    ArchiveOpening opening;
    opening.opened = m_archive.Open(m_path);
    if (opening.opened) {
        // Read before the first batch goes in: what this run writes is counted by the caller.
        opening.stored = StoredCounts(m_path, m_day);
        opening.lastAlertUnix = StoredLastAlert(m_path);
        opening.unseen = m_archive.UnseenCount();
    } else {
        opening.error = m_archive.Error();
        NoteFailure(opening.error);
    }
    // Told before a flush returns, so that a flush sees the result handed on.
    if (m_onOpened) m_onOpened(opening);
    {
        const std::lock_guard lock(m_stateMutex);
        m_state = opening.opened ? State::Open : State::Failed;
    }
    m_stateChanged.notify_all();
    return opening.opened;
}

void ArchiveWriter::NoteFailure(const std::string& text) {
    const std::lock_guard lock(m_failureMutex);
    if (m_failureSaid || !m_failure.empty()) return;
    m_failure = text;
}

std::string ArchiveWriter::TakeFailure() {
    const std::lock_guard lock(m_failureMutex);
    if (m_failure.empty()) return {};
    m_failureSaid = true;
    return std::exchange(m_failure, std::string());
}

void ArchiveWriter::TellIds(const std::vector<ArchiveRow>& rows, const std::vector<std::int64_t>& ids) const {
    if (!m_onWritten) return;
    ArchiveRowIds told;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].tag != 0) told.emplace_back(rows[i].tag, i < ids.size() ? ids[i] : 0);
    if (!told.empty()) m_onWritten(told);
}

void ArchiveWriter::Push(std::vector<ArchiveRow> rows) {
    if (rows.empty()) return;
    if (m_state == State::Failed) return TellIds(rows, {});
    // Submit takes the rows, refused or not: the tags of a refusal are kept aside.
    std::vector<ArchiveRow> tagsOnly;
    if (m_onWritten)
        for (const ArchiveRow& row : rows)
            if (row.tag != 0) tagsOnly.emplace_back().tag = row.tag;
    if (const std::size_t refused = m_thread.Submit(rows); refused > 0) {
        TellIds(tagsOnly, {});
        m_rowsLost += static_cast<std::int64_t>(refused);
        NoteFailure("the archive cannot keep up; alerts were not archived");
    }
}

void ArchiveWriter::Flush() {
    m_thread.Flush();
    // The open runs in the thread's first step, which a flush right after the start may
    // come before.
    std::unique_lock lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_state != State::Opening; });
}

bool ArchiveWriter::Write(std::vector<ArchiveRow>& rows) {
    // Rows queued while an open failed go with it; the failure was said once.
    std::vector<std::int64_t> ids;
    const bool written = EnsureOpen() && m_archive.WriteBatch(rows, &ids);
    TellIds(rows, written ? ids : std::vector<std::int64_t>());
    if (!written) {
        if (m_state == State::Open) NoteFailure(m_archive.Error());
        return false;
    }
    const bool seenChanged = std::any_of(rows.begin(), rows.end(), [](const ArchiveRow& row) {
        return row.mark != SeenMark::None || (!row.seen && !row.foldIntoPrevious);
    });
    if (seenChanged && m_onUnseen) m_onUnseen(m_archive.UnseenCount());
    return true;
}

bool ArchiveWriter::TrimStep() {
    if (!EnsureOpen()) return false;
    const bool more = m_archive.TrimStep(m_retention, m_nowUnix());
    m_rowsTrimmed = m_archive.RowsTrimmed();
    return more;
}

}  // namespace torvane
