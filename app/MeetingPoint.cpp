// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MeetingPoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace torvane {

namespace {

constexpr std::size_t kMaxReply = 64 * 1024;
constexpr int kResumeMs = 200;

socklen_t FillAddress(const MeetingAddress& address, sockaddr_un& out) {
    std::memset(&out, 0, sizeof out);
    out.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is not terminated.
    const std::size_t offset = address.abstract ? 1 : 0;
    std::memcpy(out.sun_path + offset, address.name.data(), address.name.size());
    const std::size_t used = offset + address.name.size() + (address.abstract ? 0 : 1);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + used);
}

bool SameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

MeetingAddress MeetingAddressFor(const std::string& dir, const std::string& file) {
    const std::string path = dir + "/" + file;
    if (path.size() < sizeof(sockaddr_un::sun_path)) return {path, false};
    // The same long path gives the same name in every instance; the user id keeps users
    // apart, and both ends check the peer's user anyway.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[80];
    std::snprintf(text, sizeof text, "torvane-alert-%u-%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(hash));
    return {text, true};
}

MeetingServer::MeetingServer(std::function<std::string(const std::string&)> answer) : m_answer(std::move(answer)) {
    m_sweep.setInterval(500);
    QObject::connect(&m_sweep, &QTimer::timeout, [this] { DropExpired(); });
    m_resume.setSingleShot(true);
    m_resume.setInterval(kResumeMs);
    QObject::connect(&m_resume, &QTimer::timeout, [this] {
        if (m_acceptNotifier) m_acceptNotifier->setEnabled(true);
    });
}

MeetingServer::~MeetingServer() {
    // Not from a signal of theirs: the notifiers can go at once.
    for (Client& client : m_clients)
        ::close(client.fd);
    m_clients.clear();
    m_acceptNotifier.reset();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        if (!m_address.abstract) ::unlink(m_address.name.c_str());
    }
    if (m_spareFd >= 0) ::close(m_spareFd);
}

bool MeetingServer::Listen(const MeetingAddress& address, std::string* error) {
    sockaddr_un socketAddress{};
    if (address.name.empty() || address.name.size() + 1 > sizeof socketAddress.sun_path) {
        if (error) *error = address.Display() + ": does not fit a socket address";
        return false;
    }
    const socklen_t length = FillAddress(address, socketAddress);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = SystemError("socket");
        return false;
    }
    // The caller holds the instance lock, so a socket file left there is a crashed instance's.
    if (!address.abstract) ::unlink(address.name.c_str());
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, SOMAXCONN) != 0) {
        if (error) *error = address.Display() + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_address = address;
    m_listenFd = fd;
    // Kept in reserve: when the process has no descriptor left, closing this one makes room
    // to take the waiting connection off the queue and close it.
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_acceptNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_acceptNotifier.get(), &QSocketNotifier::activated, [this] { OnAcceptable(); });
    return true;
}

void MeetingServer::OnAcceptable() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) return;
            // Out of descriptors: the oldest waiting client makes room for the newcomer, so
            // that idle connections cannot keep `status` out.
            if (!m_clients.empty()) {
                Drop(m_clients.begin());
                continue;
            }
            ShedWhenExhausted();
            return;
        }
        if (!SameUser(fd)) {
            ::close(fd);
            continue;
        }
        if (m_clients.size() >= kMaxClients) Drop(m_clients.begin());
        Client& client = m_clients.emplace_back();
        client.fd = fd;
        client.since = std::chrono::steady_clock::now();
        client.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        const auto it = std::prev(m_clients.end());
        QObject::connect(client.notifier.get(), &QSocketNotifier::activated, [this, it] { OnReadable(it); });
        if (!m_sweep.isActive()) m_sweep.start();
    }
}

void MeetingServer::ShedWhenExhausted() {
    if (m_spareFd >= 0) {
        ::close(m_spareFd);
        m_spareFd = -1;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) ::close(fd);
        m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && m_spareFd >= 0) return;
    }
    // Without a spare the queue cannot be emptied: look again a little later instead of
    // spinning on a socket that stays readable.
    m_acceptNotifier->setEnabled(false);
    m_resume.start();
}

void MeetingServer::OnReadable(ClientList::iterator client) {
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::recv(client->fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) break;  // closed or failed before a whole line
        client->line.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = client->line.find('\n');
        if (end < kMaxLine) {  // npos too is past the bound
            const std::string reply = m_answer(client->line.substr(0, end));
            // The reply is small and the socket's buffer empty: one send takes it whole.
            (void)::send(client->fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            break;
        }
        if (client->line.size() >= kMaxLine) break;
    }
    Drop(client);
}

void MeetingServer::Drop(ClientList::iterator client) {
    // The notifier may be the one whose signal is being delivered.
    client->notifier->setEnabled(false);
    client->notifier.release()->deleteLater();
    ::close(client->fd);
    m_clients.erase(client);
    if (m_clients.empty()) m_sweep.stop();
}

void MeetingServer::DropExpired() {
    const auto limit = std::chrono::steady_clock::now() - std::chrono::milliseconds(kRequestMs);
    while (!m_clients.empty() && m_clients.front().since <= limit)
        Drop(m_clients.begin());
}

std::optional<std::string> AskMeetingPoint(const MeetingAddress& address, const std::string& request, int timeoutMs) {
    sockaddr_un socketAddress{};
    if (address.name.empty() || address.name.size() + 1 > sizeof socketAddress.sun_path) return std::nullopt;
    const socklen_t length = FillAddress(address, socketAddress);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Waits for fd to become ready for events; false once the deadline has passed.
    const auto wait = [&](short events) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd, events, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    };
    std::optional<std::string> reply;
    bool connected = false;
    // A full listen queue refuses at once on a non-blocking socket: try again until the deadline.
    while (!connected) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0) {
            connected = true;
        } else if (errno != EAGAIN && errno != EINTR) {
            break;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            ::usleep(20'000);
        }
    }
    // An abstract name can be taken by anyone: only an instance of this user is believed.
    if (connected && SameUser(fd)) {
        std::size_t sent = 0;
        while (sent < request.size() && wait(POLLOUT)) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        std::string text;
        while (sent == request.size() && text.size() < kMaxReply && wait(POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n < 0) break;
            if (n == 0) {
                reply = std::move(text);
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

}  // namespace torvane
