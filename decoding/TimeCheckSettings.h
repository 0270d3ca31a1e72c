// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>

namespace torvane {

// The thresholds the panel offers, in minutes; the longest bounds how long a time code can
// be current.
inline constexpr std::array<int, 4> kTimeCheckMinuteChoices = {1, 5, 10, 30};
inline constexpr int kDefaultTimeCheckMinutes = 10;

// A stored threshold that is not one of the choices reads as the default.
constexpr int CheckedTimeCheckMinutes(long minutes) {
    for (const int choice : kTimeCheckMinuteChoices)
        if (choice == minutes) return choice;
    return kDefaultTimeCheckMinutes;
}

// The router-clock check (TimeCheck and TimeCheckMinutes in the settings file): when on,
// signed lines whose time code lies more than the threshold behind the workstation's clock,
// or on another day, are refused, and so are time codes played again later.
struct TimeCheckSettings {
    bool m_enabled = false;
    int m_minutes = kDefaultTimeCheckMinutes;
};

}  // namespace torvane
