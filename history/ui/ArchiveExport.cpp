// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/ArchiveExport.h"

#include <QPointer>
#include <QSaveFile>

#include "history/archive/HistoryCommand.h"

namespace torvane {

namespace {

// Exports the archive as CSV on a worker thread. Start gives that thread its own copies of the
// path, filter and order; the thread reads row after row and writes each to a QSaveFile. Both
// sides share the cancel flag, and progress and the end come back as queued calls, so Done runs on
// this object's own thread.
bool Write(QSaveFile& file, const std::string& record) {
    return file.write(record.data(), static_cast<qint64>(record.size())) == static_cast<qint64>(record.size());
}

}  // namespace

ArchiveExport::ArchiveExport(QObject* parent) : QObject(parent) {
}

ArchiveExport::~ArchiveExport() {
    if (m_thread == nullptr) return;
    m_cancel->store(true);
    m_thread->wait();
    delete m_thread;
}

bool ArchiveExport::Start(const std::string& archive, const QString& target, const ArchiveFilter& filter,
                          ArchiveSort sort) {
    if (m_thread != nullptr) return false;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<ArchiveExport> self(this);
    m_thread = QThread::create([self, cancel = m_cancel, archive, target, filter, sort] {
        // Runs on the export's thread: what it tells this object goes through the event loop.
        const auto tell = [self](auto&& call) { QMetaObject::invokeMethod(self.data(), call, Qt::QueuedConnection); };
        ArchiveReader reader;
        QSaveFile file(target);
        bool ok =
            reader.Open(archive) && file.open(QIODevice::WriteOnly) && Write(file, CsvRecord(ArchiveColumnTitles()));
        qint64 rows = 0;
        ok = ok && reader.ForEach(filter, sort, kPageRows, [&](const ArchiveRow& row) {
            if (cancel->load() || !Write(file, CsvRecord(ArchiveRowFields(row)))) return false;
            // With 4500 rows this reports 2000 and 4000; the call after the loop reports 4500.
            if (++rows % kPageRows == 0) tell([self, rows] { emit self->Progress(rows); });
            return true;
        });
        // Read once more, since Cancel may come after the last row but before the target is
        // replaced.
        ok = ok && !cancel->load() && file.commit();
        if (!ok) file.cancelWriting();
        tell([self, rows] { emit self->Progress(rows); });
        tell([self, ok] { self->Done(ok); });
    });
    m_thread->setObjectName("archive export");
    m_thread->start();
    return true;
}

void ArchiveExport::Cancel() {
    if (m_cancel) m_cancel->store(true);
}

void ArchiveExport::Done(bool ok) {
    // Posted as the thread's last step, so the wait is short. m_thread is cleared before Finished,
    // so a slot may start the next export.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit Finished(ok, m_cancel->load());
}

}  // namespace torvane
