// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/MeetingPoint.h"

namespace torvane {

enum class InstanceLock { First, Second, Refused };

// One instance per user session: an exclusive flock on a lock file in the runtime directory
// (the kernel frees it when the process dies), and a local socket beside it where a second
// start asks the first to show its window.
class SingleInstance {
public:
    // lockName: "TorvaneAlert"; meetingName: the main window title. fallbackDir gives the
    // private runtime directory, asked only when no lock can be had in runtimeDir.
    SingleInstance(std::string runtimeDir, std::string lockName, std::string meetingName,
                   std::function<std::string()> fallbackDir = nullptr);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // First: this process holds the lock. Second: another one does. Refused: no lock file
    // could be opened and locked in either directory (Reason() says why); the caller must not
    // run, or two instances would.
    InstanceLock TryLock();
    const std::string& Reason() const { return m_reason; }
    // First instance: serve show requests; onShow runs on the UI thread before the answer.
    // false when no meeting socket could be had; Note() then says why, and otherwise says
    // where it went when its usual path was too long ("" when nothing is worth saying).
    bool Listen(std::function<void()> onShow);
    const std::string& Note() const { return m_note; }
    // Second instance: asks the first to show its window and waits until it has.
    bool SendShow(int timeoutMs) const;
    // First instance: what a status request gets ("name: value" lines).
    void SetStatusProvider(std::function<std::string()> status) { m_status = std::move(status); }
    // Second instance: the first one's status lines, or nothing when it does not answer.
    std::optional<std::string> QueryStatus(int timeoutMs) const;

    MeetingAddress Address() const { return MeetingAddressFor(m_runtimeDir, m_meetingName + ".socket"); }
    std::string SocketPath() const { return Address().Display(); }

private:
    // Opens and locks the lock file in dir; nothing decided (nullopt) when it cannot.
    std::optional<InstanceLock> LockIn(const std::string& dir);

    std::string m_runtimeDir, m_lockName, m_meetingName;
    std::function<std::string()> m_fallbackDir;
    std::string m_reason, m_note;
    int m_lockFd = -1;
    std::unique_ptr<MeetingServer> m_server;
    std::function<void()> m_onShow;
    std::function<std::string()> m_status;
};

}  // namespace torvane
