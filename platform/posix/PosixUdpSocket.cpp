#include "platform/posix/PosixUdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane {

namespace {
// Bursts from a router must not overflow the kernel queue between two notifications.
constexpr int kWantedReceiveBuffer = 4 * 1024 * 1024;

SocketError FromErrno(int error) {
    switch (error) {
        case EADDRINUSE:
            return SocketError::AddressInUse;
        case EACCES:
        case EPERM:
            return SocketError::AccessDenied;
        default:
            return SocketError::Other;
    }
}
}  // namespace

PosixUdpSocket::~PosixUdpSocket() {
    Close();
}

SocketError PosixUdpSocket::Open(std::uint16_t port, std::function<void()> onReadable) {
    return OpenOn("0.0.0.0", port, std::move(onReadable));
}

SocketError PosixUdpSocket::OpenOn(const std::string& localAddress, std::uint16_t port,
                                   std::function<void()> onReadable) {
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, localAddress.c_str(), &addr.sin_addr) != 1) return SocketError::Other;

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return FromErrno(errno);
    int size = kWantedReceiveBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int error = errno;
        ::close(fd);
        return FromErrno(error);
    }
    m_fd = fd;
    m_onReadable = std::move(onReadable);
    return SocketError::None;
}

void PosixUdpSocket::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_onReadable = nullptr;
}

ReceiveResult PosixUdpSocket::Receive(unsigned char* buffer, std::size_t capacity) {
    ReceiveResult result;
    if (m_fd < 0) return result;
    sockaddr_in from{};
    iovec iov{buffer, capacity};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n;
    do {
        n = ::recvmsg(m_fd, &msg, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        result.status = (errno == EAGAIN || errno == EWOULDBLOCK) ? ReceiveStatus::WouldBlock : ReceiveStatus::Error;
        return result;
    }
    if (msg.msg_flags & MSG_TRUNC) {
        result.status = ReceiveStatus::Truncated;
        return result;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    result.status = ReceiveStatus::Ok;
    result.size = static_cast<std::size_t>(n);
    result.senderAddress = text;
    result.senderPort = ntohs(from.sin_port);
    return result;
}

bool PosixUdpSocket::SendTo(const unsigned char* data, std::size_t size, std::uint16_t port,
                            const std::string& address) {
    if (m_fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
    ssize_t n;
    do {
        n = ::sendto(m_fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(size);
}

std::uint16_t PosixUdpSocket::LocalPort() const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

void PosixUdpSocket::NotifyReadable() {
    if (m_onReadable) m_onReadable();
}

}  // namespace torvane
