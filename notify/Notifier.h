// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "notify/Notice.h"

namespace torvane {

// Where the notice composer presents its notices: the pop-up, the desktop's notification
// service or the headless line. How a notice comes and goes (slides, stay time, expiry) is
// the presenter's own.
class INotifier {
public:
    INotifier() = default;
    INotifier(const INotifier&) = delete;
    INotifier& operator=(const INotifier&) = delete;
    virtual ~INotifier() = default;

    // Presents the notice (again): it stays its kind's stay time, StayMsOf(notice.kind).
    virtual void Present(const Notice& notice) = 0;
    // The notice presented has new values (the block's seconds). Where it is still on view,
    // it is shown anew and its stay starts over; a notice the user sent away or that was
    // withdrawn stays away, and only the values are kept.
    virtual void Update(const Notice& notice) = 0;
    // The notice is over: it goes now, at the presenter's own pace.
    virtual void Withdraw() = 0;
};

}  // namespace torvane
