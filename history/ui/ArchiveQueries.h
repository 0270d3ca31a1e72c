// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <atomic>
#include <memory>

#include "history/archive/ArchiveReader.h"

namespace torvane {

// One round of the window's slow queries: the first page in the shown order, and, when asked,
// the number of matching rows and the chart's buckets.
struct ArchiveJob {
    quint64 generation = 0;
    std::string path;
    ArchiveFilter filter;
    ArchiveSort sort;
    int pageRows = 256;
    bool count = true;
    bool buckets = true;
    bool hourly = false;
};

// Runs on a thread of its own with a read-only connection of its own (an SQLite connection
// is never shared between threads). Its signals are emitted on that thread, each carrying the
// generation of the job; a job overtaken by a newer one stops between queries.
class ArchiveQueries : public QObject {
    Q_OBJECT
public:
    explicit ArchiveQueries(std::shared_ptr<std::atomic<quint64>> latest);

    void Run(const ArchiveJob& job);

signals:
    void FirstPage(quint64 generation, std::vector<torvane::ArchiveRow> rows);
    void Counted(quint64 generation, qint64 count);
    void Bucketed(quint64 generation, std::vector<torvane::ArchiveBucket> buckets, bool hourly);

private:
    bool Stale(const ArchiveJob& job) const { return job.generation != m_latest->load(); }

    std::shared_ptr<std::atomic<quint64>> m_latest;
    ArchiveReader m_reader;
};

}  // namespace torvane
