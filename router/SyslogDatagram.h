// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

namespace torvane {

// One received datagram with its decoded syslog header.
struct SyslogDatagram {
    std::int32_t facility = 0;        // PRI >> 3
    std::int32_t syslogSeverity = 0;  // PRI & 7
    std::string receiveTime;          // local "%Y-%m-%d %H:%M:%S"
    std::string routerTime;
    std::string hostTag;
    std::string message;        // printable ASCII and whole UTF-8 characters only
    std::string sourceAddress;  // dotted IPv4 of the (first) sender
    std::int32_t sourcePort = 0;
    bool relayed = false;     // a relay prefix named the first sender
    std::string peerAddress;  // the address the datagram came from, before any relay prefix
};

}  // namespace torvane
