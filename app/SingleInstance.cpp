// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QLocalSocket>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace torvane {

namespace {
constexpr char kShowRequest[] = "WM_SHOW_MAIN\n";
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
    if (m_server) {
        m_server->close();
        QLocalServer::removeServer(QString::fromStdString(SocketPath()));
    }
    if (m_lockFd >= 0) ::close(m_lockFd);
}

std::optional<InstanceLock> SingleInstance::LockIn(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') {
        m_reason += (m_reason.empty() ? "" : "; ") + std::string("no usable runtime directory");
        return std::nullopt;
    }
    const std::string path = dir + "/" + m_lockName + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        m_runtimeDir = dir;
        return InstanceLock::First;
    }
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
        if (fallback != m_runtimeDir)
            if (const auto decided = LockIn(fallback)) return *decided;
    }
    return InstanceLock::Refused;
}

bool SingleInstance::Listen(std::function<void()> onShow) {
    if (m_runtimeDir.empty()) return false;
    m_onShow = std::move(onShow);
    const QString path = QString::fromStdString(SocketPath());
    // We hold the lock, so a socket file left there is stale (a crashed instance).
    QLocalServer::removeServer(path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) return false;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                if (!client->canReadLine()) return;
                const QByteArray line = client->readLine(64);
                if (line == kShowRequest && m_onShow) m_onShow();
                if (line == kStatusRequest && m_status) client->write(QByteArray::fromStdString(m_status()));
                client->write(kShowDone);
                client->flush();
                client->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::SendShow(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SocketPath()));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine(64) == kShowDone;
}

std::optional<std::string> SingleInstance::QueryStatus(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SocketPath()));
    if (!socket.waitForConnected(timeoutMs)) return std::nullopt;
    socket.write(kStatusRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return std::nullopt;
    std::string text;
    for (;;) {
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(timeoutMs)) return std::nullopt;
        const QByteArray line = socket.readLine(4096);
        if (line == kShowDone) return text;
        text += line.toStdString();
    }
}

}  // namespace torvane
