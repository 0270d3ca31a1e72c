// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>

namespace torvane {

// Messages posted to the event loop for the engine and the main window to handle later.
enum class WindowMessage : unsigned {
    WM_SYSLOG_ARRIVED = 0x401,
    WM_HIDE_TO_TRAY = 0x403,
    WM_SHOW_MAIN = 0x465,
};

// Posts to the main window's queue; what is posted is handled later, on the UI thread, in
// the order posted.
class IMessagePoster {
public:
    IMessagePoster() = default;
    IMessagePoster(const IMessagePoster&) = delete;
    IMessagePoster& operator=(const IMessagePoster&) = delete;
    virtual ~IMessagePoster() = default;

    virtual void Post(WindowMessage message) = 0;
    // Runs call on the UI thread later; safe to use from any thread. A call still queued when
    // the queue's owner goes away is dropped.
    virtual void PostCall(std::function<void()> call) = 0;
};

}  // namespace torvane
