// SPDX-License-Identifier: GPL-3.0-or-later
// Relay prefix and syslog header decoding of one raw datagram.
#include <cstddef>
#include <cstdint>

#include "fuzz/CleanText.h"
#include "intake/SyslogHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    if (size > 1500) return 0;  // longer datagrams never reach the decoder
    SyslogDatagram d;
    if (DecodeDatagram(data, size, "192.0.2.1", 514, d) && !fuzz::CleanText(d.message)) __builtin_trap();
    return 0;
}
