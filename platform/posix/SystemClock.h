// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Clock.h"

namespace torvane {

// The real clocks: time(), CLOCK_MONOTONIC, localtime_r and mktime.
class SystemClock : public IClock {
public:
    std::int64_t NowUnix() const override;
    std::int64_t MonotonicMs() const override;
    CivilTime ToLocal(std::int64_t unixSeconds) const override;
    std::int64_t FromLocal(const CivilTime& local) const override;
};

}  // namespace torvane
