// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "settings/SettingsFile.h"

namespace torvane {

// Whether the values hold the router's key or initial vector (TokenKey, TokenIV) while the
// file's mode (st_mode) lets its group or other users read it: anyone of them could then
// sign alerts.
bool SecretReadableByOthers(const SettingValues& values, unsigned mode);

}  // namespace torvane
