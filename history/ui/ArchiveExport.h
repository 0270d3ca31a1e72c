// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "history/archive/ArchiveReader.h"

namespace torvane {

// Writes the rows a filter selects, in an order, as CSV (RFC 4180, a header record first) on a
// thread of its own with a connection of its own, through a temporary file that replaces the
// target only when every row is in it. One export at a time; a cancelled one leaves no file.
class ArchiveExport : public QObject {
    Q_OBJECT
public:
    explicit ArchiveExport(QObject* parent = nullptr);
    ~ArchiveExport() override;

    // False when an export is already under way.
    bool Start(const std::string& archive, const QString& target, const ArchiveFilter& filter, ArchiveSort sort);
    void Cancel();
    bool Running() const { return m_thread != nullptr; }

    static constexpr int kPageRows = 2000;

signals:
    // Rows written so far, now and then.
    void Progress(qint64 rows);
    // ok when the file is whole; cancelled when Cancel stopped it.
    void Finished(bool ok, bool cancelled);

private:
    void Done(bool ok);

    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

}  // namespace torvane
