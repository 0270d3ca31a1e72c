// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PosixUdpSocket.h"

#include <arpa/inet.h>
#include <linux/sock_diag.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <mutex>

#include <string>
#include <vector>

namespace torvane {

namespace {
// Bursts from a router must not overflow the kernel queue between two notifications.
constexpr int kWantedReceiveBuffer = 4 * 1024 * 1024;

// Codes without a value of their own become Other, so Open has to look at m_lastErrno as well to
// recognise a system without IPv6.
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

// The sender as text: IPv4 and IPv4-mapped senders as dotted IPv4, others as IPv6 text
// with the interface behind '%' where the address needs one (link-local).
std::string AddressText(const sockaddr_storage& from, socklen_t length) {
    // NI_MAXHOST leaves room for the interface name behind an IPv6 address, which INET6_ADDRSTRLEN
    // would not promise.
    char text[NI_MAXHOST] = {};
    if (from.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(from).sin_addr, text, sizeof text);
        return text;
    }
    // An unknown family gives an empty string, the same answer as a failed conversion below.
    if (from.ss_family != AF_INET6) return std::string();
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(from);
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
        in_addr v4{};
        // A mapped address is ten zero bytes, two 0xFF bytes and then the IPv4 address, hence the
        // offset of 12. The copy keeps network byte order, as inet_ntop expects.
        std::memcpy(&v4, v6.sin6_addr.s6_addr + 12, sizeof v4);
        ::inet_ntop(AF_INET, &v4, text, sizeof text);
        return text;
    }
    // NI_NUMERICHOST keeps this a pure conversion, with no name lookup that could stall the
    // receive path.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&from), length, text, sizeof text, nullptr, 0,
                      NI_NUMERICHOST) != 0)
        return std::string();
    return text;
}

// The result is in host byte order; 0 stands for a family that has no port here.
int PortOf(const sockaddr_storage& from) {
    if (from.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(from).sin_port);
    if (from.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(from).sin6_port);
    return 0;
}

// The socket's running drop count (sk_drops, what SO_RXQ_OVFL would attach to each datagram),
// asked for once instead of carried by every datagram.
std::optional<std::uint32_t> KernelDropsOf(int fd) {
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &length) != 0 || length <= SK_MEMINFO_DROPS * sizeof info[0])
        return std::nullopt;
    return info[SK_MEMINFO_DROPS];
}

// The signal that interrupts the reader thread's wait; its handler does nothing, and without
// SA_RESTART the wait returns EINTR.
int WakeSignal() {
    return SIGRTMIN + 1;
}

void OnWakeSignal(int) {
}

void InstallWakeHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = OnWakeSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(WakeSignal(), &action, nullptr);
    });
}

}  // namespace

struct PosixUdpSocket::BatchSpace {
    std::vector<mmsghdr> headers;
    std::vector<iovec> iovs;
    std::vector<sockaddr_storage> senders;
    // The last sender read, as bytes and as text: a flood from one sender is converted once.
    sockaddr_storage lastSender{};
    socklen_t lastLength = 0;
    std::string lastText;

    // Slots whose headers the last read changed: only those are set again.
    std::size_t written = 0;

    void Reserve(std::size_t count) {
        if (headers.size() >= count) return;
        headers.resize(count);
        iovs.resize(count);
        senders.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            msghdr& msg = headers[i].msg_hdr;
            msg = msghdr{};
            msg.msg_name = &senders[i];
            msg.msg_namelen = sizeof senders[i];
            msg.msg_iov = &iovs[i];
            msg.msg_iovlen = 1;
        }
    }
    // Points the slots at the caller's buffers and undoes what the last read wrote; a reader
    // reusing its buffers (every one does) costs a compare per slot.
    void Prepare(const ReceiveSlot* batch, std::size_t count) {
        Reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            if (iovs[i].iov_base != batch[i].buffer || iovs[i].iov_len != batch[i].capacity)
                iovs[i] = iovec{batch[i].buffer, batch[i].capacity};
        for (std::size_t i = 0; i < written; ++i) {
            headers[i].msg_hdr.msg_namelen = sizeof senders[i];
            headers[i].msg_hdr.msg_flags = 0;
            headers[i].msg_len = 0;
        }
        written = 0;
    }
    const std::string& SenderText(const sockaddr_storage& from, socklen_t length) {
        if (length != lastLength || std::memcmp(&from, &lastSender, length) != 0) {
            lastText = AddressText(from, length);
            std::memcpy(&lastSender, &from, length);
            lastLength = length;
        }
        return lastText;
    }
};

// The constructor and destructor are defined behind BatchSpace because the unique_ptr needs the
// complete type to delete it; the header only declares it.
PosixUdpSocket::PosixUdpSocket() = default;

PosixUdpSocket::~PosixUdpSocket() {
    Close();
}

SocketError PosixUdpSocket::Open(std::uint16_t port, std::function<void()> onReadable) {
    // onReadable is copied here, not moved, because the IPv4 attempt below may still need it.
    const SocketError error = OpenOn("::", port, onReadable);
    // A system without IPv6 (not built in, or switched off) listens on IPv4 alone.
    if (error == SocketError::Other && (m_lastErrno == EAFNOSUPPORT || m_lastErrno == EADDRNOTAVAIL))
        return OpenOn("0.0.0.0", port, std::move(onReadable));
    return error;
}

SocketError PosixUdpSocket::Replace(std::uint16_t port, std::function<void()> onReadable) {
    int fd = BindNew("::", port);
    if (fd < 0 && (m_lastErrno == EAFNOSUPPORT || m_lastErrno == EADDRNOTAVAIL)) fd = BindNew("0.0.0.0", port);
    if (fd < 0) return Failure(port);
    const int family = m_bindFamily;
    Close();
    m_fd = fd;
    m_family = family;
    m_onReadable = std::move(onReadable);
    return SocketError::None;
}

SocketError PosixUdpSocket::OpenOn(const std::string& localAddress, std::uint16_t port,
                                   std::function<void()> onReadable) {
    Close();
    const int fd = BindNew(localAddress, port);
    if (fd < 0) return Failure(port);
    m_fd = fd;
    m_family = m_bindFamily;
    m_onReadable = std::move(onReadable);
    return SocketError::None;
}

SocketError PosixUdpSocket::Failure(std::uint16_t port) const {
    if (m_lastErrno == 0) return SocketError::Other;
    const SocketError error = FromErrno(m_lastErrno);
    if (error == SocketError::AccessDenied && port < 1024 && m_lowPortsGivenUp) return SocketError::NeedsRestart;
    return error;
}

void PosixUdpSocket::TakeOver(PosixUdpSocket& from) {
    if (&from == this) return;
    Close();
    m_fd = from.m_fd;
    m_family = from.m_family;
    m_bindFamily = from.m_bindFamily;
    from.m_fd = -1;
    from.m_onReadable = nullptr;
}

int PosixUdpSocket::BindNew(const std::string& localAddress, std::uint16_t port) {
    m_lastErrno = 0;
    sockaddr_storage addr{};
    socklen_t addrLength = 0;
    const bool v6 = localAddress.find(':') != std::string::npos;
    if (v6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(addr);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        if (inet_pton(AF_INET6, localAddress.c_str(), &a.sin6_addr) != 1) return -1;
        addrLength = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(addr);
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        if (inet_pton(AF_INET, localAddress.c_str(), &a.sin_addr) != 1) return -1;
        addrLength = sizeof a;
    }

    // A blocking descriptor, so that the reader thread can wait in recvmmsg; every other
    // read and send says MSG_DONTWAIT.
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastErrno = errno;
        return -1;
    }
    int size = kWantedReceiveBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (v6) {
        // IPv4 senders arrive on the same socket as IPv4-mapped addresses.
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), addrLength) != 0) {
        m_lastErrno = errno;
        ::close(fd);
        return -1;
    }
    m_bindFamily = v6 ? AF_INET6 : AF_INET;
    return fd;
}

// A repeated call finds m_fd at -1 and closes nothing. Dropping the callback makes a late
// NotifyReadable do nothing and releases whatever the callback had captured.
void PosixUdpSocket::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_onReadable = nullptr;
}

ReceiveResult PosixUdpSocket::Receive(unsigned char* buffer, std::size_t capacity) {
    ReceiveResult result;
    if (m_fd < 0) return result;
    sockaddr_storage from{};
    iovec iov{buffer, capacity};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n;
    do {
        n = ::recvmsg(m_fd, &msg, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        result.status = (errno == EAGAIN || errno == EWOULDBLOCK) ? ReceiveStatus::WouldBlock : ReceiveStatus::Error;
        return result;
    }
    result.kernelDrops = KernelDropsOf(m_fd);
    if (msg.msg_flags & MSG_TRUNC) {
        result.status = ReceiveStatus::Truncated;
        return result;
    }
    result.status = ReceiveStatus::Ok;
    result.size = static_cast<std::size_t>(n);
    result.senderAddress = AddressText(from, msg.msg_namelen);
    result.senderPort = PortOf(from);
    return result;
}

std::size_t PosixUdpSocket::ReceiveBatch(ReceiveSlot* batch, std::size_t count) {
    return ReadBatch(batch, count, MSG_DONTWAIT);
}

std::size_t PosixUdpSocket::WaitBatch(ReceiveSlot* batch, std::size_t count) {
    // Blocks for the first datagram only; what else waits comes with it.
    return ReadBatch(batch, count, MSG_WAITFORONE);
}

void PosixUdpSocket::BecomeReader() {
    InstallWakeHandler();
    sigset_t others;
    sigfillset(&others);
    sigdelset(&others, WakeSignal());
    // The process's signals go to the threads that handle them; this one hears only its wake.
    ::pthread_sigmask(SIG_SETMASK, &others, nullptr);
    m_reader = ::pthread_self();
    // Named in ps, top and /proc/PID/task/TID/comm beside the event loop's thread.
    ::pthread_setname_np(m_reader, "torvane-intake");
    m_hasReader.store(true, std::memory_order_release);
}

void PosixUdpSocket::WakeReader() {
    if (m_hasReader.load(std::memory_order_acquire)) ::pthread_kill(m_reader, WakeSignal());
}

std::size_t PosixUdpSocket::ReadBatch(ReceiveSlot* batch, std::size_t count, int flags) {
    if (m_fd < 0 || count == 0) return 0;
    if (!m_batch) m_batch = std::make_unique<BatchSpace>();
    BatchSpace& b = *m_batch;
    b.Prepare(batch, count);
    int n;
    do {
        n = ::recvmmsg(m_fd, b.headers.data(), static_cast<unsigned>(count), flags, nullptr);
    } while (n < 0 && errno == EINTR && (flags & MSG_WAITFORONE) == 0);
    if (n < 0) {
        b.written = 1;  // whatever a failed read may have left in its first slot is undone
        // A wake (EINTR) ends a wait as an empty read does.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
        batch[0].result = ReceiveResult{};
        batch[0].result.status = ReceiveStatus::Error;
        return 1;
    }
    b.written = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        FillResult(b.headers[i], b.senders[i], batch[i].result);
    // The kernel drops only while the queue is full, and a reader behind a full queue reads
    // full batches: asking after each of those finds every drop, and costs nothing while the
    // reader keeps up.
    if (static_cast<std::size_t>(n) == count) batch[n - 1].result.kernelDrops = KernelDropsOf(m_fd);
    return static_cast<std::size_t>(n);
}

void PosixUdpSocket::FillResult(mmsghdr& header, const sockaddr_storage& sender, ReceiveResult& result) {
    msghdr& msg = header.msg_hdr;
    result.kernelDrops.reset();
    if (msg.msg_flags & MSG_TRUNC) {
        result.status = ReceiveStatus::Truncated;
        result.size = 0;
        return;
    }
    result.status = ReceiveStatus::Ok;
    result.size = header.msg_len;
    // Assigning into the slot's own string reuses its buffer.
    result.senderAddress = m_batch->SenderText(sender, msg.msg_namelen);
    result.senderPort = PortOf(sender);
}

bool PosixUdpSocket::SendTo(const unsigned char* data, std::size_t size, std::uint16_t port,
                            const std::string& address) {
    if (m_fd < 0) return false;
    sockaddr_storage to{};
    socklen_t toLength = 0;
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        if (m_family == AF_INET6) {
            auto& a = reinterpret_cast<sockaddr_in6&>(to);
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(port);
            a.sin6_addr.s6_addr[10] = 0xFF;
            a.sin6_addr.s6_addr[11] = 0xFF;
            std::memcpy(a.sin6_addr.s6_addr + 12, &v4, sizeof v4);
            toLength = sizeof a;
        } else {
            auto& a = reinterpret_cast<sockaddr_in&>(to);
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr = v4;
            toLength = sizeof a;
        }
    } else {
        if (m_family != AF_INET6) return false;
        // getaddrinfo reads the "%interface" of a link-local address into the scope id.
        addrinfo hints{};
        hints.ai_family = AF_INET6;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_flags = AI_NUMERICHOST;
        addrinfo* found = nullptr;
        if (::getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
        std::memcpy(&to, found->ai_addr, found->ai_addrlen);
        toLength = found->ai_addrlen;
        ::freeaddrinfo(found);
        reinterpret_cast<sockaddr_in6&>(to).sin6_port = htons(port);
    }
    ssize_t n;
    do {
        n = ::sendto(m_fd, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), toLength);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(size);
}

std::uint16_t PosixUdpSocket::LocalPort() const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    // 0 stands for a closed socket or a failed query, as a bound UDP socket has a nonzero port.
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return static_cast<std::uint16_t>(PortOf(addr));
}

SocketInfo PosixUdpSocket::Info() const {
    SocketInfo info;
    // Tested first because m_family keeps its value after Close and would otherwise describe a
    // socket that is gone.
    if (m_fd < 0) return info;
    int size = 0;
    socklen_t len = sizeof size;
    // Linux reports the doubled value that it books, bookkeeping included.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, &len) == 0) info.receiveBufferBytes = size;
    info.dualStack = m_family == AF_INET6;
    return info;
}

void PosixUdpSocket::NotifyReadable() {
    // The callback is empty after Close, and calling an empty std::function would throw.
    if (m_onReadable) m_onReadable();
}

}  // namespace torvane
