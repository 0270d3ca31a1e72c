// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "router/RouterLine.h"
#include "router/RouterValues.h"
#include "router/SyslogDatagram.h"
#include "router/TimeCheckSettings.h"
#include "router/TokenCipher.h"
#include "platform/Clock.h"

namespace torvane {

// A datagram's senders and times, nothing read of its line yet (signature NoAlertTag).
RouterLine ReadLineHead(const SyslogDatagram& datagram);

// Reads a datagram's line: its kind, its signature, its clock verdict and its fields. Changes
// nothing but the cipher's chain, which restarts for every line. Without headWhenRefused a
// line whose token is not good carries nothing of the datagram: a flood of them copies nothing.
RouterLine ReadRouterLine(const SyslogDatagram& datagram, const RouterValues& router,
                          const TimeCheckSettings& timeCheck, const IClock& clock, TokenCipher& cipher,
                          bool headWhenRefused = true);

// Text between the last '=' and the last ']' of a line.
std::string LastEqualsValue(const std::string& line);

}  // namespace torvane
