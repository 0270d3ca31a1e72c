// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

// Pieces of the router channel shared by the parser and the router simulator.
namespace torvane {

inline constexpr std::uint16_t kAnswerPort = 56415;
inline constexpr std::size_t kMaxDatagram = 1500;

// Six hex digits: last two of the year, month, day ("D9050E" for 2009-05-14).
std::string DateCode(const CivilTime& t);
// Twelve hex digits: the date code, then hour, minute, second.
std::string TimeCode(const CivilTime& t);
// Token of a time code: the first 6 bytes, in hex, of the block "code + suffix"
// (the caller's cipher decides the chaining).
std::string TokenOfBlock(const unsigned char* block16);

// Answer datagram: two zero bytes, the text length (16-bit, little endian), the text.
// Empty when the text does not fit a 16-bit length.
std::vector<unsigned char> FrameAnswer(std::string_view text);
// The text of a framed answer, or nothing when the frame is malformed.
std::optional<std::string> UnframeAnswer(const unsigned char* data, std::size_t size);

// Strict dotted IPv4 ("a.b.c.d", 1 to 3 decimal digits each, 0..255), host order.
std::optional<std::uint32_t> ParseDottedIPv4(std::string_view text);
// True for a dotted address one may answer: not 0.0.0.0/8, multicast or 240.0.0.0/4
// (which holds the broadcast address).
bool IsUnicastIPv4(std::string_view text);
// IsUnicastIPv4, or an IPv6 address (an optional "%scope" behind it) that is not the
// unspecified address, not multicast (ff00::/8) and, when IPv4-mapped, IPv4 unicast.
bool IsUnicastAddress(std::string_view text);

}  // namespace torvane
