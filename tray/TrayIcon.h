// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

inline constexpr int kIconMain = 210;
inline constexpr int kIconAlert = 250;
inline constexpr int kIconBlock = 251;
inline constexpr int kMenuEnglish = 252;
inline constexpr int kMenuChinese = 195;

// Tray menu commands, sent to the main window.
inline constexpr int kCmdAbout = 207;
inline constexpr int kCmdAlert = 208;
inline constexpr int kCmdHistory = 32782;
inline constexpr int kCmdExit = 209;

// The notification-area icon as the main window drives it. Returns are 1 on success.
class ITrayIcon {
public:
    ITrayIcon() = default;
    ITrayIcon(const ITrayIcon&) = delete;
    ITrayIcon& operator=(const ITrayIcon&) = delete;
    virtual ~ITrayIcon() = default;

    // tooltip in the language table's encoding; menuId 252 (English) or 195 (Chinese).
    virtual int CreateTrayIcon(const std::string& tooltip, int iconId, int menuId) = 0;
    virtual int SetDefaultMenuItem(int item, int byPosition) = 0;
    virtual int ChangeIcon(int iconId) = 0;
    virtual int ChangeTooltip(const std::string& tooltip) = 0;
    // 1: a right click shows the menu (only while the main window is hidden).
    virtual void EnableMenu(int enabled) = 0;
    // The fly-to-tray animations; 0 when the system draws none.
    virtual int AnimateToTray() = 0;
    virtual int AnimateFromTray() = 0;
};

}  // namespace torvane
