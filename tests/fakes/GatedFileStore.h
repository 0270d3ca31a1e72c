// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/posix/PosixFileStore.h"

namespace torvane::test {

// Real files whose writes (appends and rewrites) wait while the gate is closed, as on a disk
// that hangs. Reads pass at once.
class GatedFileStore : public IFileStore {
public:
    // Wakes nobody, since closing the gate cannot satisfy either wait condition.
    void Close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    void Open() {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = false;
        }
        m_changed.notify_all();
    }
    // Waits (up to a minute, so that a fault fails instead of hanging) until a write is held.
    bool WaitUntilAWriteIsHeld() {
        std::unique_lock lock(m_mutex);
        // Shares m_changed with the held writes, so the predicate is needed to ignore wake-ups
        // meant for them. Returns false if the minute runs out.
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_held > 0; });
    }
    // Counts writes let through the gate; the real write happens after the count, so the latest
    // one may still be in progress or may fail.
    int Writes() const {
        const std::lock_guard lock(m_mutex);
        return m_writes;
    }

    std::unique_ptr<IOpenFile> Open(const std::string& path, OpenMode mode, OpenResult& result) override {
        auto file = m_real.Open(path, mode, result);
        // A file opened for reading is returned unwrapped, as it has no writes to hold. A wrapped
        // file refers back to this store, which must outlive it.
        if (!file || mode == OpenMode::Read) return file;
        return std::make_unique<File>(std::move(file), *this);
    }
    bool Replace(const std::string& path, std::string_view bytes, unsigned mode) override {
        Pass();
        return m_real.Replace(path, bytes, mode);
    }
    bool Remove(const std::string& path) override { return m_real.Remove(path); }
    void RemoveStaleTemporaries(const std::string& path) override { m_real.RemoveStaleTemporaries(path); }

private:
    class File : public IOpenFile {
    public:
        File(std::unique_ptr<IOpenFile> real, GatedFileStore& store) : m_real(std::move(real)), m_store(store) {}
        long ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
            return m_real->ReadAt(offset, buffer, size);
        }
        std::int64_t Size() override { return m_real->Size(); }
        bool Append(std::string_view bytes) override {
            m_store.Pass();
            return m_real->Append(bytes);
        }
        // Truncating does not go through the gate and is not counted.
        bool Truncate(std::uint64_t size) override { return m_real->Truncate(size); }

    private:
        std::unique_ptr<IOpenFile> m_real;
        GatedFileStore& m_store;
    };

    // Every append and rewrite comes through here before touching the disk. The wait releases the
    // mutex, which lets Open, Writes and WaitUntilAWriteIsHeld run meanwhile; it is also free
    // again during the real write.
    void Pass() {
        std::unique_lock lock(m_mutex);
        ++m_held;
        // Wakes WaitUntilAWriteIsHeld. With the gate open, m_held rises and falls under one lock,
        // so that waiter never sees a write that was not really held.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_closed; });
        --m_held;
        ++m_writes;
    }

    PosixFileStore m_real;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_held = 0;
    int m_writes = 0;
};

}  // namespace torvane::test
