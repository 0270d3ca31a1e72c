// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PanelTextRules.h"

#include "router/TimeCheckSettings.h"

namespace torvane {

namespace {
// Converts between the settings panel's texts and numbers, and finds list items by typed prefix.
// Lower folds ASCII letters only, independent of the locale, for FindStringPrefix. The functions
// keep no state.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

long ParsePortText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 1000000000L) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

int FindStringPrefix(const std::vector<std::string>& items, std::string_view text, int after) {
    const int count = static_cast<int>(items.size());
    for (int step = 1; step <= count; ++step) {
        // The second modulo lifts a negative remainder into range. With five items and after 4,
        // the first step gives index 0 and the last returns to 4. An empty list never gets here,
        // so count is not 0.
        const int index = ((after + step) % count + count) % count;
        const std::string& item = items[static_cast<std::size_t>(index)];
        // Also keeps item[k] in range below; an empty text matches the first item tried.
        if (item.size() < text.size()) continue;
        bool match = true;
        for (std::size_t k = 0; k < text.size() && match; ++k)
            match = Lower(item[k]) == Lower(text[k]);
        if (match) return index;
    }
    return -1;
}

int ParseIntervalItem(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return 0;
        // Further digits are dropped once nine are held, so value stays at 999999999 or less and
        // fits an int.
        if (value < 100000000) value = value * 10 + (c - '0');
    }
    return value;
}

std::string IntervalDisplayText(int interval, const std::string& noneText) {
    // ParseIntervalItem gives 0 for a text with letters, so such a none text reads back as 0.
    return interval == 0 ? noneText : std::to_string(interval);
}

std::vector<std::string> IntervalItems(const std::string& noneText) {
    return {noneText, "10", "30", "60", "150"};
}

std::vector<std::string> TimeCheckItems() {
    std::vector<std::string> items;
    for (const int minutes : kTimeCheckMinuteChoices)
        items.push_back(std::to_string(minutes));
    return items;
}

}  // namespace torvane
