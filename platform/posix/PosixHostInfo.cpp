// SPDX-License-Identifier: GPL-3.0-or-later
#include "PosixHostInfo.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/posix/Files.h"
#include "settings/PortCheck.h"

extern char** environ;

namespace torvane {

std::optional<std::vector<NetworkAdapter>> PosixNetworkInterfaces::ListAdapters() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::vector<NetworkAdapter> adapters;
    auto adapterFor = [&](const char* name) -> NetworkAdapter& {
        for (auto& a : adapters)
            if (a.name == name) return a;
        adapters.push_back(NetworkAdapter{name, {}, {}});
        return adapters.back();
    };
    for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_name == nullptr || (it->ifa_flags & IFF_LOOPBACK) != 0) continue;
        NetworkAdapter& adapter = adapterFor(it->ifa_name);
        if (it->ifa_addr == nullptr) continue;
        if (it->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            std::memcpy(adapter.hardwareAddress.data(), ll->sll_addr,
                        std::min<std::size_t>(ll->sll_halen, adapter.hardwareAddress.size()));
        } else if (it->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) adapter.ipv4.emplace_back(text);
        }
    }
    ::freeifaddrs(list);
    return adapters;
}

std::uint32_t PosixCpuId::FeatureWordEdx() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) return edx;
#endif
    return 0;
}

std::optional<std::vector<UdpEndpoint>> ProcUdpTable::Endpoints() {
    std::optional<std::vector<UdpEndpoint>> all;
    for (const char* path : {"/proc/net/udp", "/proc/net/udp6"}) {
        const auto text = ReadSmallFile(path, 16 * 1024 * 1024);
        if (!text) continue;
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
        if (n <= 0) continue;
        const std::string_view text(target, static_cast<std::size_t>(n));
        if (text.rfind("socket:[", 0) != 0) continue;
        inodes.insert(std::stoul(std::string(text.substr(8))));
    }
    ::closedir(dir);
    return inodes;
}

bool PosixProcessRunner::RunAndWait(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawnp reports a missing program only through the child's exit status 127.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

std::optional<SystemVersion> PosixSystemVersion::Query() {
    return SystemVersion{0, 0, 0};
}

}  // namespace torvane
