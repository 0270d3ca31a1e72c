// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "decoding/AlertRecord.h"

namespace torvane {

// Appends an accepted alert to the history.
class IHistorySink {
public:
    IHistorySink() = default;
    IHistorySink(const IHistorySink&) = delete;
    IHistorySink& operator=(const IHistorySink&) = delete;
    virtual ~IHistorySink() = default;

    virtual void AppendHistory(const AlertRecord& record) = 0;
};

}  // namespace torvane
