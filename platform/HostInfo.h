// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvane {

struct NetworkAdapter {
    std::string name;
    std::array<unsigned char, 6> hardwareAddress{};  // zeros when the adapter has none
    std::vector<std::string> ipv4;                   // dotted addresses, in the system's order
    std::vector<int> ipv4PrefixLength{};             // of each ipv4 entry; a missing one: 32
};

// The host's network adapters, loopback left out, in the order the system lists them.
class INetworkInterfaces {
public:
    INetworkInterfaces() = default;
    INetworkInterfaces(const INetworkInterfaces&) = delete;
    INetworkInterfaces& operator=(const INetworkInterfaces&) = delete;
    virtual ~INetworkInterfaces() = default;

    // Nothing when the system cannot be asked.
    virtual std::optional<std::vector<NetworkAdapter>> ListAdapters() = 0;
    // The host's own IPv4 address the kernel would send from to the dotted IPv4 `address` (its
    // route); "" when there is none. Sends nothing.
    virtual std::string LocalAddressToward(const std::string& address) = 0;
};

// The processor's feature word: EDX of CPUID leaf 1 (0 where there is no such instruction).
class ICpuId {
public:
    ICpuId() = default;
    ICpuId(const ICpuId&) = delete;
    ICpuId& operator=(const ICpuId&) = delete;
    virtual ~ICpuId() = default;

    virtual std::uint32_t FeatureWordEdx() = 0;
};

struct UdpEndpoint {
    int localPort = 0;
    unsigned long inode = 0;
};

// The system's table of UDP endpoints and which of them are this process's own sockets.
class IUdpTable {
public:
    IUdpTable() = default;
    IUdpTable(const IUdpTable&) = delete;
    IUdpTable& operator=(const IUdpTable&) = delete;
    virtual ~IUdpTable() = default;

    // Nothing when the table cannot be read.
    virtual std::optional<std::vector<UdpEndpoint>> Endpoints() = 0;
    virtual std::set<unsigned long> OwnSocketInodes() = 0;
};

}  // namespace torvane
