// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>

namespace torvane {

// The thresholds the panel offers, in minutes; the longest bounds how long a time code can
// be current.
inline constexpr std::array<int, 4> kTimeCheckMinuteChoices = {1, 5, 10, 30};

// The router-clock check (TimeCheck and TimeCheckMinutes in the settings file, whose defaults
// these are; see settings/Settings.h): when on, signed lines whose time code lies more than
// the threshold behind the workstation's clock, or on another day, are refused, and so are
// time codes played again later.
struct TimeCheckSettings {
    bool m_enabled = false;
    int m_minutes = 10;

    bool operator==(const TimeCheckSettings&) const = default;
};

}  // namespace torvane
