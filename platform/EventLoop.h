// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

namespace torvane {

// Runs calls later on the event loop's thread, in the order posted, behind whatever the loop
// has to do already: the next slice of a drain, a warning from a worker thread.
class ICallPoster {
public:
    ICallPoster() = default;
    ICallPoster(const ICallPoster&) = delete;
    ICallPoster& operator=(const ICallPoster&) = delete;
    virtual ~ICallPoster() = default;

    // Safe to use from any thread. A call still queued when the poster goes away is dropped.
    virtual void PostCall(std::function<void()> call) = 0;
};

}  // namespace torvane
