// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <atomic>
#include <memory>
#include <optional>

#include "history/archive/ArchiveReader.h"

namespace torvane {

// One round of the window's queries: a page in the shown order, after a key or from the start,
// and, when asked, the routers, the number of matching rows and the chart's buckets.
struct ArchiveJob {
    quint64 generation = 0;
    std::string path;  // opened again when set: the file may have been made or replaced
    ArchiveFilter filter;
    ArchiveSort sort;
    std::optional<ArchiveKey> after;
    int pageRows = 256;
    bool routers = false;
    bool count = false;
    bool buckets = false;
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
    void Routers(std::vector<std::string> routers);
    // A page of rows; whole is true when no more follow.
    void Paged(quint64 generation, torvane::ArchivePage page, bool whole);
    void Counted(quint64 generation, qint64 count);
    void Bucketed(quint64 generation, std::vector<torvane::ArchiveBucket> buckets, bool hourly);

private:
    bool Stale(const ArchiveJob& job) const { return job.generation != m_latest->load(); }

    std::shared_ptr<std::atomic<quint64>> m_latest;
    ArchiveReader m_reader;
};

}  // namespace torvane
