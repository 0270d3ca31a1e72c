// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLocalServer>
#include <functional>
#include <memory>
#include <string>

namespace torvane {

// One instance per user session: an exclusive flock on a lock file in the runtime directory
// (the kernel frees it when the process dies), and a local socket beside it where a second
// start asks the first to show its window.
class SingleInstance {
public:
    // lockName: "TorvaneAlert"; meetingName: the main window title.
    SingleInstance(std::string runtimeDir, std::string lockName, std::string meetingName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is the first instance (also when no lock could be taken at all).
    bool TryLock();
    // First instance: serve show requests; onShow runs on the UI thread before the answer.
    bool Listen(std::function<void()> onShow);
    // Second instance: asks the first to show its window and waits until it has.
    bool SendShow(int timeoutMs) const;

    std::string SocketPath() const { return m_runtimeDir + "/" + m_meetingName + ".socket"; }

private:
    std::string m_runtimeDir, m_lockName, m_meetingName;
    int m_lockFd = -1;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onShow;
};

}  // namespace torvane
