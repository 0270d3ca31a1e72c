// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace torvane {

// The stored settings' defaults and the one rule for which ports a socket can bind.
inline constexpr int kDefaultPort = 514;
inline constexpr int kDefaultInterval = 10;
// A stored interval above this (or below 0) was not written by the program; it reads as 10.
inline constexpr long kIntervalMax = 86400;
inline constexpr int kPortMin = 1;
inline constexpr int kPortMax = 65535;

constexpr bool IsValidPort(long port) {
    return port >= kPortMin && port <= kPortMax;
}

}  // namespace torvane
