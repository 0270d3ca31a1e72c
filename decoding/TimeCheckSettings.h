// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace torvane {

// The router-clock check of the settings panel.
struct TimeCheckSettings {
    bool m_bTimeCheck = false;
    int m_nTimeCheckMinutes = 10;
};

}  // namespace torvane
