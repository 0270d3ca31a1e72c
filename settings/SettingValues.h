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

// How long the alert archive keeps alerts (ArchiveDays) and how large it may grow
// (ArchiveMaxMB); 0 switches a limit off. A value out of range or malformed reads as the
// default.
inline constexpr int kDefaultArchiveDays = 365;
inline constexpr int kDefaultArchiveMaxMB = 1024;
inline constexpr long kArchiveDaysMax = 36500;
inline constexpr long kArchiveMaxMBMax = 1048576;

constexpr int CheckedArchiveLimit(long value, long max, int fallback) {
    return value >= 0 && value <= max ? static_cast<int>(value) : fallback;
}

}  // namespace torvane
