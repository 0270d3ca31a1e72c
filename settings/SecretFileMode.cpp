// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SecretFileMode.h"

namespace torvane {

bool SecretReadableByOthers(const SettingValues& values, unsigned mode) {
    constexpr unsigned kGroupOrOtherRead = 0044;
    if ((mode & kGroupOrOtherRead) == 0) return false;
    // An empty value holds no secret; the built-in one is in use then.
    for (const char* name : {"TokenKey", "TokenIV"}) {
        const auto value = SettingsFile::Find(values, name);
        if (value && !value->empty()) return true;
    }
    return false;
}

}  // namespace torvane
