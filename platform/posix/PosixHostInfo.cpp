// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PosixHostInfo.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/posix/Files.h"

namespace torvane {

namespace {

// Answers questions about the host from Linux sources: network adapters and their addresses, the
// local address used toward a destination, a CPU feature word and the UDP sockets in /proc. The
// UDP table is read as text, split into fields and parsed into a port and inode per socket. Those
// inodes and the ones found among the process's own descriptors share the same numbering, so the
// two results can be compared.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Trailing blanks leave an empty run here, which is dropped. The views point into line's
        // text and must not outlive it.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// The number of leading one bits of an IPv4 netmask; 32 when there is none.
int PrefixLength(const sockaddr* netmask) {
    if (netmask == nullptr || netmask->sa_family != AF_INET) return 32;
    const std::uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(netmask)->sin_addr.s_addr);
    int length = 0;
    while (length < 32 && (mask & (std::uint32_t{0x80000000} >> length)) != 0)
        ++length;
    return length;
}

}  // namespace

std::vector<UdpEndpoint> ParseProcNetUdp(std::string_view table) {
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ..."
    std::vector<UdpEndpoint> endpoints;
    bool header = true;
    while (!table.empty()) {
        const auto end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        // A last line without a newline is still parsed; the table then becomes empty and ends the
        // loop.
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        if (header) {
            header = false;
            continue;
        }
        const auto fields = Fields(line);
        // The inode is the tenth field, index 9. Rows have fewer fields than the header has names,
        // since the queue sizes are joined by a colon, as are tr and tm->when.
        if (fields.size() < 10) continue;
        const std::string_view local = fields[1];
        const auto colon = local.rfind(':');
        if (colon == std::string_view::npos) continue;
        UdpEndpoint endpoint;
        const std::string_view port = local.substr(colon + 1);
        // The port is hexadecimal, unlike the decimal inode below: 0100007F:0202 gives 514.
        if (std::from_chars(port.data(), port.data() + port.size(), endpoint.localPort, 16).ec != std::errc()) continue;
        const std::string_view inode = fields[9];
        if (std::from_chars(inode.data(), inode.data() + inode.size(), endpoint.inode).ec != std::errc()) continue;
        endpoints.push_back(endpoint);
    }
    return endpoints;
}

std::string PosixNetworkInterfaces::LocalAddressToward(const std::string& address) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(514);
    // Only dotted IPv4 text passes; host names and IPv6 addresses give an empty string.
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return {};
    // Connecting a UDP socket only picks its route and source address; nothing is sent.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in local{};
    socklen_t length = sizeof local;
    char text[INET_ADDRSTRLEN] = {};
    // The order matters: the socket has its source address only once connect has succeeded, so
    // getsockname must follow it.
    const bool found = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
                       ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr;
    ::close(fd);
    return found ? std::string(text) : std::string();
}

std::optional<std::vector<NetworkAdapter>> PosixNetworkInterfaces::ListAdapters() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::vector<NetworkAdapter> adapters;
    // The system lists an interface once per address, so entries are merged by name. The returned
    // reference lasts only until the next call, whose push_back may move the vector's elements.
    auto adapterFor = [&](const char* name) -> NetworkAdapter& {
        for (auto& a : adapters)
            if (a.name == name) return a;
        adapters.push_back(NetworkAdapter{name, {}, {}});
        return adapters.back();
    };
    for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_name == nullptr || (it->ifa_flags & IFF_LOOPBACK) != 0) continue;
        // Looked up before the address is checked, so an interface without an address is still
        // listed.
        NetworkAdapter& adapter = adapterFor(it->ifa_name);
        if (it->ifa_addr == nullptr) continue;
        if (it->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            // The smaller of the two lengths keeps a longer link-layer address from writing past
            // the array.
            std::memcpy(adapter.hardwareAddress.data(), ll->sll_addr,
                        std::min<std::size_t>(ll->sll_halen, adapter.hardwareAddress.size()));
        } else if (it->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
            adapter.ipv4.emplace_back(text);
            // Added together with the address, so that both lists keep matching indexes; an
            // address that fails to convert adds to neither.
            adapter.ipv4PrefixLength.push_back(PrefixLength(it->ifa_netmask));
        }
    }
    ::freeifaddrs(list);
    return adapters;
}

std::uint32_t PosixCpuId::FeatureWordEdx() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Returns 0 when the processor does not offer leaf 1; the result is then 0, as on other
    // architectures.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) return edx;
#endif
    return 0;
}

std::optional<std::vector<UdpEndpoint>> ProcUdpTable::Endpoints() {
    std::optional<std::vector<UdpEndpoint>> all;
    for (const char* path : {"/proc/net/udp", "/proc/net/udp6"}) {
        const auto text = ReadSmallFile(path, 16 * 1024 * 1024);
        if (!text) continue;
        // The list comes into being with the first table that can be read. No value therefore
        // means that neither could be, while an empty list means that no sockets were found.
        if (!all) all.emplace();
        for (const UdpEndpoint& e : ParseProcNetUdp(*text))
            all->push_back(e);
    }
    return all;
}

std::set<unsigned long> ProcUdpTable::OwnSocketInodes() {
    std::set<unsigned long> inodes;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return inodes;
    while (const dirent* entry = ::readdir(dir)) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        // The entries "." and ".." are directories, not links, so readlink fails on them and they
        // are skipped.
        if (n <= 0) continue;
        // readlink adds no terminator, so the length comes from its return value.
        const std::string_view text(target, static_cast<std::size_t>(n));
        if (text.rfind("socket:[", 0) != 0) continue;
        // Skips the eight characters of the prefix; stoul stops at the closing bracket, so
        // socket:[12345] gives 12345.
        inodes.insert(std::stoul(std::string(text.substr(8))));
    }
    ::closedir(dir);
    return inodes;
}

}  // namespace torvane
