// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// The pop-up notifier as the notice composer drives it. Texts in the table's encoding.
class INotifier {
public:
    INotifier() = default;
    INotifier(const INotifier&) = delete;
    INotifier& operator=(const INotifier&) = delete;
    virtual ~INotifier() = default;

    virtual void SetStayTime(int milliseconds) = 0;
    // Shows (or re-shows) the pop-up with this title and text; restarts the stay time.
    virtual void ShowPopup(const std::string& title, const std::string& text) = 0;
    // Replaces the text without repainting.
    virtual void SetPopupText(const std::string& text) = 0;
    virtual bool IsStaying() const = 0;
    // A staying pop-up becomes leaving; its timers run on.
    virtual void MarkLeaving() = 0;
    // Stops the stay and starts sliding out with this step interval.
    virtual void LeaveNow(int intervalMs) = 0;
};

}  // namespace torvane
