// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <string>

#include "platform/posix/PosixFileStore.h"

namespace torvane::test {

// Real files with faults on demand: a read error after some bytes, an append that writes
// only part of its bytes (a full disk), a truncate that fails. Counts the bytes read.
class FailingFileStore : public IFileStore {
public:
    long long failReadsFrom = -1;  // offset from which reads fail; -1: never
    long long appendOnly = -1;     // bytes an append writes before failing; -1: all
    bool failTruncate = false;
    bool failReplace = false;  // a rewrite fails before touching the file
    // Counted by the history writer's thread too.
    std::atomic<long long> bytesRead = 0;

    std::unique_ptr<IOpenFile> Open(const std::string& path, OpenMode mode, OpenResult& result) override {
        auto file = m_real.Open(path, mode, result);
        if (!file) return file;
        return std::make_unique<File>(std::move(file), *this);
    }
    bool Replace(const std::string& path, std::string_view bytes, unsigned mode) override {
        return !failReplace && m_real.Replace(path, bytes, mode);
    }
    bool Remove(const std::string& path) override { return m_real.Remove(path); }
    void RemoveStaleTemporaries(const std::string& path) override { m_real.RemoveStaleTemporaries(path); }

private:
    class File : public IOpenFile {
    public:
        File(std::unique_ptr<IOpenFile> real, FailingFileStore& store) : m_real(std::move(real)), m_store(store) {}
        long ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
            if (m_store.failReadsFrom >= 0) {
                const auto limit = static_cast<std::uint64_t>(m_store.failReadsFrom);
                if (offset >= limit) return -1;
                if (offset + size > limit) size = static_cast<std::size_t>(limit - offset);
            }
            const long n = m_real->ReadAt(offset, buffer, size);
            if (n > 0) m_store.bytesRead += n;
            return n;
        }
        std::int64_t Size() override { return m_real->Size(); }
        bool Append(std::string_view bytes) override {
            if (m_store.appendOnly < 0) return m_real->Append(bytes);
            m_real->Append(bytes.substr(0, static_cast<std::size_t>(m_store.appendOnly)));
            return false;
        }
        bool Truncate(std::uint64_t size) override { return !m_store.failTruncate && m_real->Truncate(size); }

    private:
        std::unique_ptr<IOpenFile> m_real;
        FailingFileStore& m_store;
    };

    PosixFileStore m_real;
};

}  // namespace torvane::test
