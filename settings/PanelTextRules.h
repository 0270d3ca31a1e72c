// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "settings/Settings.h"

// The settings panel's text rules, kept apart from the widgets.
namespace torvane {

// The port edit's text as a decimal integer: leading blanks and a sign allowed, reading
// stops at the first non-digit, no digits give 0; saturates instead of overflowing.
long ParsePortText(std::string_view text);

// A drop-down list's case-insensitive prefix search, starting after item `after` and
// wrapping round to it; -1 when no item starts with text.
int FindStringPrefix(const std::vector<std::string>& items, std::string_view text, int after);

// An interval item's text: blanks skipped, digits appended, any other character gives 0.
int ParseIntervalItem(std::string_view text);
// "%d" of the interval, or the "none" text for 0.
std::string IntervalDisplayText(int interval, const std::string& noneText);

// The fixed list items.
std::vector<std::string> IntervalItems(const std::string& noneText);
std::vector<std::string> TimeCheckItems();

}  // namespace torvane
