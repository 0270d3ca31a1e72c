// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "router/SyslogDatagram.h"

namespace torvane {

inline constexpr std::size_t kRelayValueMax = 51;

struct RelaySource {
    std::string address;  // dotted IPv4
    std::int32_t port = 0;
    std::size_t textStart = 0;  // where the syslog text begins, behind the ']'
};

enum class RelayResult { None, Relayed, Malformed };

// A relay prefix "[RIP=a.b.c.d RPORT=n]" at the start of a datagram. A datagram that
// starts with "[RI" but breaks that form is Malformed and must be dropped.
RelayResult ParseRelayPrefix(const unsigned char* data, std::size_t size, RelaySource& out);

// Decodes the header of a syslog text into facility, severity, router time, host tag
// and message; these three keep only the bytes 0x20 to 0x7E. False for an empty text or
// one without a '<' ... '>' pair.
bool DecodeSyslogHeader(const unsigned char* text, std::size_t size, SyslogDatagram& out);

// One datagram as the intake takes it from senderAddress:senderPort: a relay prefix names the
// first sender, then the syslog header is decoded (the receive time is left to the caller).
// False when the datagram must be dropped: a broken relay prefix or no header.
bool DecodeDatagram(const unsigned char* data, std::size_t size, const std::string& senderAddress,
                    std::int32_t senderPort, SyslogDatagram& out);

}  // namespace torvane
