// SPDX-License-Identifier: GPL-3.0-or-later
// Relay prefix and syslog header decoding of one raw datagram.
#include <cstddef>
#include <cstdint>

#include "SyslogHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    if (size > 1500) return 0;  // longer datagrams never reach the decoder
    SyslogDatagram d;
    RelaySource relay;
    const unsigned char* text = data;
    std::size_t length = size;
    switch (ParseRelayPrefix(data, size, relay)) {
        case RelayResult::Malformed:
            return 0;
        case RelayResult::Relayed:
            text += relay.textStart;
            length -= relay.textStart;
            break;
        case RelayResult::None:
            break;
    }
    if (DecodeSyslogHeader(text, length, d)) {
        for (char c : d.message)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) __builtin_trap();
    }
    return 0;
}
