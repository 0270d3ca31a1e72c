// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "tray/TrayImage.h"

namespace torvane {

// The notification-area icon as the program drives it.
class ITrayIcon {
public:
    ITrayIcon() = default;
    ITrayIcon(const ITrayIcon&) = delete;
    ITrayIcon& operator=(const ITrayIcon&) = delete;
    virtual ~ITrayIcon() = default;

    // tooltip in UTF-8; the menu's texts are those of the program's language table.
    virtual bool CreateTrayIcon(const std::string& tooltip, TrayImage image) = 0;
    // The menu item at position (separators count) is the default: bold, and what a double
    // click does.
    virtual void SetDefaultMenuItem(int position) = 0;
    // False before CreateTrayIcon.
    virtual bool ChangeIcon(TrayImage image) = 0;
    virtual bool ChangeTooltip(const std::string& tooltip) = 0;
    // Whether a right click shows the menu (only while the settings window is hidden).
    virtual void EnableMenu(bool enabled) = 0;
    // Whether alerts wait that nobody has seen: the icon asks for attention while they do,
    // where the host can show it.
    virtual void SetAttention(bool wanted) = 0;
};

}  // namespace torvane
