// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <string>

namespace torvane {

// Texts of the language table and the notices cross into Qt here; all of them are UTF-8,
// whatever the table (the number only names where a text came from).
QString FromTableText(const std::string& utf8, int resourceId);
std::string ToTableText(const QString& text, int resourceId);

// A tooltip that shows `plain` as it is: Qt guesses rich text in tooltips, so router text is
// escaped into a paragraph instead of being left to that guess.
QString PlainToolTip(const QString& plain);

}  // namespace torvane
