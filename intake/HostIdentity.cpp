// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/HostIdentity.h"

#include "text/TextCut.h"

namespace torvane {

// Turns the adapter list and a CPU register value into the three host texts. Each adapter in turn
// overwrites what an earlier one left, so list order decides the result, and the early return
// skips the CPU text too.
void ComputeHostIdentity(const std::optional<std::vector<NetworkAdapter>>& adapters, std::uint32_t cpuEdx,
                         const std::string& cpuTail, HostIdentity& identity) {
    if (!adapters || adapters->empty()) return;
    for (const NetworkAdapter& adapter : *adapters) {
        identity.macCode = HexOfBytes(adapter.hardwareAddress.data(), adapter.hardwareAddress.size());
        for (const std::string& address : adapter.ipv4) {
            if (address == "0.0.0.0") continue;
            std::string code;
            std::size_t start = 0;
            for (;;) {
                const auto dot = address.find('.', start);
                code += DecimalToHex(address.substr(start, dot - start));
                if (dot == std::string::npos) break;
                start = dot + 1;
            }
            identity.ipCode = code;
        }
    }
    // Lowest byte first whatever the host's byte order: 0x00010203 becomes 03 02 01 00.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(cpuEdx & 0xFF), static_cast<unsigned char>((cpuEdx >> 8) & 0xFF),
        static_cast<unsigned char>((cpuEdx >> 16) & 0xFF), static_cast<unsigned char>((cpuEdx >> 24) & 0xFF)};
    identity.cpuCode = HexOfBytes(bytes, 4) + cpuTail;
}

}  // namespace torvane
