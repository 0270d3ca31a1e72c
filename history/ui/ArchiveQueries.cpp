// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/ArchiveQueries.h"

namespace torvane {

// Answers a job with up to four signals, in the order routers, page, count and buckets. The
// model's thread writes m_latest; it is read here before the first query and again before the
// count and the buckets.
ArchiveQueries::ArchiveQueries(std::shared_ptr<std::atomic<quint64>> latest) : m_latest(std::move(latest)) {
}

void ArchiveQueries::Run(const ArchiveJob& job) {
    if (Stale(job)) return;
    if (!job.path.empty()) m_reader.Open(job.path);
    if (job.routers) emit Routers(m_reader.Routers());
    ArchivePage page = m_reader.Page(job.filter, job.sort, job.after, job.pageRows);
    const auto size = static_cast<qint64>(page.rows.size());
    // With pages of 256, exactly 256 matches are not yet whole; the empty page after them is.
    const bool whole = size < job.pageRows;
    emit Paged(job.generation, std::move(page), whole);
    if (job.count && !Stale(job)) {
        // A short first page is every match: no need to count them again.
        emit Counted(job.generation, whole && !job.after ? size : m_reader.Count(job.filter));
    }
    if (job.buckets && !Stale(job)) emit Bucketed(job.generation, m_reader.Buckets(job.filter, job.hourly), job.hourly);
}

}  // namespace torvane
