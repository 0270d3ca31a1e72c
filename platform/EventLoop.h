// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace torvane {

// Messages posted to the main window; the values are the program's historic ones.
enum class WindowMessage : unsigned {
    WM_SYSLOG_ARRIVED = 0x401,
    WM_HIDE_TO_TRAY = 0x403,
    WM_SHOW_MAIN = 0x465,
};

// Posts a message to the main window's queue; it is handled later, on the UI thread.
class IMessagePoster {
public:
    IMessagePoster() = default;
    IMessagePoster(const IMessagePoster&) = delete;
    IMessagePoster& operator=(const IMessagePoster&) = delete;
    virtual ~IMessagePoster() = default;

    virtual void Post(WindowMessage message) = 0;
};

// Turns the UI thread's event loop from inside a handler.
class IMessagePump {
public:
    IMessagePump() = default;
    IMessagePump(const IMessagePump&) = delete;
    IMessagePump& operator=(const IMessagePump&) = delete;
    virtual ~IMessagePump() = default;

    // Handles the events that are already waiting; never blocks. Returns whether any ran.
    virtual bool DispatchWaiting() = 0;
    // Sleeps until an event arrives or timeoutMs passes, then handles what is waiting.
    virtual void WaitAndDispatch(std::int64_t timeoutMs) = 0;
};

}  // namespace torvane
