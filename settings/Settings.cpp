// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

namespace torvane {

// Converts between stored texts and typed Settings through the rows of kSettingRules, starting
// from the defaults when reading.
Settings ReadSettings(const SettingValues& values) {
    Settings settings;
    for (std::size_t i = 0; i < std::size(kSettingRules); ++i) {
        const SettingRule& rule = kSettingRules[i];
        // Without its key, Port keeps 514, but Interval is read as "0" instead of keeping 10.
        if (const auto text = SettingsFile::Find(values, rule.key))
            rule.read(settings, *text);
        else if (rule.whenMissing != nullptr)
            rule.read(settings, rule.whenMissing);
    }
    return settings;
}

// The result follows the order of keys, not of the table.
SettingValues WriteSettings(const Settings& settings, std::initializer_list<std::string_view> keys) {
    SettingValues values;
    for (const std::string_view key : keys)
        for (std::size_t i = 0; i < std::size(kSettingRules); ++i)
            if (key == kSettingRules[i].key)
                values.emplace_back(kSettingRules[i].key, kSettingRules[i].write(settings));
    return values;
}

}  // namespace torvane
