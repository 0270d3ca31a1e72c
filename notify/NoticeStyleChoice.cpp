// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeStyleChoice.h"

namespace torvane {

// The service check comes first, so even an explicit desktop choice gives false without a service.
bool UseDesktopNotifications(bool desktopChosen, bool trayHost, bool wayland, bool serviceAvailable) {
    if (!serviceAvailable) return false;
    return desktopChosen || !trayHost || wayland;
}

}  // namespace torvane
