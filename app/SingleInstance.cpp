// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace torvane {

namespace {
// Settles by a file lock which process is the first instance, and carries show and status requests
// to it over a local socket. TryLock must come first: it fixes m_runtimeDir, from which both sides
// derive the socket address. The first instance then calls Listen, a second one SendShow or
// QueryStatus. A request is one line, and its reply ends with the "done" line.
constexpr char kShowRequest[] = "show\n";
constexpr char kStatusRequest[] = "STATUS\n";
constexpr char kShowDone[] = "done\n";
}  // namespace

SingleInstance::SingleInstance(std::string runtimeDir, std::string lockName, std::string meetingName,
                               std::function<std::string()> fallbackDir)
    : m_runtimeDir(std::move(runtimeDir)),
      m_lockName(std::move(lockName)),
      m_meetingName(std::move(meetingName)),
      m_fallbackDir(std::move(fallbackDir)) {
}

SingleInstance::~SingleInstance() {
    // The server removes its socket file while the lock is still held. With the lock gone first, a
    // new instance could bind there and lose its socket to this clean-up.
    m_server.reset();
    if (m_lockFd >= 0) ::close(m_lockFd);
}

std::optional<InstanceLock> SingleInstance::LockIn(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') {
        m_reason += (m_reason.empty() ? "" : "; ") + std::string("no usable runtime directory");
        return std::nullopt;
    }
    const std::string path = dir + "/" + m_lockName + ".lock";
    // Close-on-exec matters for the lock: a child that inherited the descriptor would keep it held
    // after this process ended. The file itself stays behind; only the lock counts.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        m_runtimeDir = dir;
        return InstanceLock::First;
    }
    // Saved before close, which may overwrite errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (fd >= 0 && error == EWOULDBLOCK) {
        // The first instance listens beside its lock.
        m_runtimeDir = dir;
        return InstanceLock::Second;
    }
    m_reason += (m_reason.empty() ? "" : "; ") + path + ": " + std::strerror(error);
    return std::nullopt;
}

InstanceLock SingleInstance::TryLock() {
    m_reason.clear();
    if (const auto decided = LockIn(m_runtimeDir)) return *decided;
    // An unwritable or odd runtime directory must not let a second instance run.
    if (m_fallbackDir) {
        const std::string fallback = m_fallbackDir();
        // A failed LockIn leaves m_runtimeDir as it was, so this skips a second try in the same
        // directory.
        if (fallback != m_runtimeDir)
            if (const auto decided = LockIn(fallback)) return *decided;
    }
    return InstanceLock::Refused;
}

bool SingleInstance::Listen(std::function<void()> onShow) {
    m_note.clear();
    if (m_runtimeDir.empty()) return false;
    m_onShow = std::move(onShow);
    const MeetingAddress address = Address();
    m_server = std::make_unique<MeetingServer>([this](const std::string& line) {
        std::string reply;
        // Runs before the reply is returned, so "done" tells the asker that the callback has
        // finished.
        if (line + "\n" == kShowRequest && m_onShow) m_onShow();
        if (line + "\n" == kStatusRequest && m_status) reply = m_status();
        return reply + kShowDone;
    });
    std::string error;
    if (!m_server->Listen(address, &error)) {
        m_server.reset();
        m_note = "no meeting socket (" + error + "): `status` and `show` cannot reach this instance";
        return false;
    }
    if (address.abstract)
        m_note = "the meeting socket path in " + m_runtimeDir + " is too long for a socket; meeting at " +
                 address.Display() + " instead";
    return true;
}

namespace {
// The reply without its closing "done" line, or nothing when it did not come whole.
std::optional<std::string> Ask(const MeetingAddress& address, const char* request, int timeoutMs) {
    auto reply = AskMeetingPoint(address, request, timeoutMs);
    const std::string done = kShowDone;
    // The ending proves the reply is whole. "done\n" alone yields an empty string, which still
    // counts as an answer; a reply cut short yields nothing.
    if (!reply || reply->size() < done.size() || reply->compare(reply->size() - done.size(), done.size(), done) != 0)
        return std::nullopt;
    reply->resize(reply->size() - done.size());
    return reply;
}
}  // namespace

bool SingleInstance::SendShow(int timeoutMs) const {
    return Ask(Address(), kShowRequest, timeoutMs).has_value();
}

std::optional<std::string> SingleInstance::QueryStatus(int timeoutMs) const {
    return Ask(Address(), kStatusRequest, timeoutMs);
}

}  // namespace torvane
