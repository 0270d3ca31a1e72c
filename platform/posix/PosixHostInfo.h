// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/HostInfo.h"
#include "platform/System.h"

namespace torvane {

// Adapters from getifaddrs: AF_PACKET entries give hardware addresses, AF_INET entries
// the IPv4 addresses; grouped per interface in the order the system lists them.
class PosixNetworkInterfaces : public INetworkInterfaces {
public:
    std::optional<std::vector<NetworkAdapter>> ListAdapters() override;
};

class PosixCpuId : public ICpuId {
public:
    std::uint32_t FeatureWordEdx() override;
};

// /proc/net/udp and udp6, and the socket inodes among /proc/self/fd.
class ProcUdpTable : public IUdpTable {
public:
    std::optional<std::vector<UdpEndpoint>> Endpoints() override;
    std::set<unsigned long> OwnSocketInodes() override;
};

// posix_spawnp and waitpid; the child inherits no descriptors beyond the standard three.
class PosixProcessRunner : public IProcessRunner {
public:
    bool RunAndWait(const std::vector<std::string>& argv) override;
};

// This is not Windows: the version never reads as Vista.
class PosixSystemVersion : public ISystemVersion {
public:
    std::optional<SystemVersion> Query() override;
};

}  // namespace torvane
