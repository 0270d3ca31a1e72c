// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "notify/Notice.h"

namespace torvane {

// Where the notice composer shows its notices: the pop-up, the desktop's notification
// service or the headless line.
class INotifier {
public:
    INotifier() = default;
    INotifier(const INotifier&) = delete;
    INotifier& operator=(const INotifier&) = delete;
    virtual ~INotifier() = default;

    // Shows (or re-shows) the notice; restarts the stay time, StayMsOf(notice.kind).
    virtual void Show(const Notice& notice) = 0;
    // Replaces the notice shown without repainting.
    virtual void Replace(const Notice& notice) = 0;
    virtual bool IsStaying() const = 0;
    // A staying notice becomes leaving; its timers run on.
    virtual void MarkLeaving() = 0;
    // Takes the notice away now, at the presenter's own pace.
    virtual void Withdraw() = 0;
};

}  // namespace torvane
