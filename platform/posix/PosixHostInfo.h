// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string_view>

#include "platform/HostInfo.h"

namespace torvane {

// Adapters from getifaddrs: AF_PACKET entries give hardware addresses, AF_INET entries
// the IPv4 addresses; grouped per interface in the order the system lists them.
class PosixNetworkInterfaces : public INetworkInterfaces {
public:
    std::optional<std::vector<NetworkAdapter>> ListAdapters() override;
    std::string LocalAddressToward(const std::string& address) override;
};

class PosixCpuId : public ICpuId {
public:
    std::uint32_t FeatureWordEdx() override;
};

// The endpoints of a /proc/net/udp or /proc/net/udp6 table (header line skipped).
std::vector<UdpEndpoint> ParseProcNetUdp(std::string_view table);

// /proc/net/udp and udp6, and the socket inodes among /proc/self/fd.
class ProcUdpTable : public IUdpTable {
public:
    std::optional<std::vector<UdpEndpoint>> Endpoints() override;
    std::set<unsigned long> OwnSocketInodes() override;
};

}  // namespace torvane
