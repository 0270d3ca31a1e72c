// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/ArchiveQueries.h"

namespace torvane {

ArchiveQueries::ArchiveQueries(std::shared_ptr<std::atomic<quint64>> latest) : m_latest(std::move(latest)) {
}

void ArchiveQueries::Run(const ArchiveJob& job) {
    if (Stale(job)) return;
    // Opened for every round: the file may have been made, or replaced, since the last one.
    m_reader.Open(job.path);
    std::vector<ArchiveRow> rows = m_reader.Rows(job.filter, job.sort, 0, job.pageRows);
    const auto shortPage = static_cast<qint64>(rows.size());
    const bool whole = shortPage < job.pageRows;
    emit FirstPage(job.generation, std::move(rows));
    if (job.count && !Stale(job)) {
        // A short first page is every match: no need to count them again.
        emit Counted(job.generation, whole ? shortPage : m_reader.Count(job.filter));
    }
    if (job.buckets && !Stale(job)) emit Bucketed(job.generation, m_reader.Buckets(job.filter, job.hourly), job.hourly);
}

}  // namespace torvane
