// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <string>

namespace torvane {

// Texts of the language table cross into Qt here: GBK bytes for the Chinese table (212),
// ASCII for the English one.
QString FromTableText(const std::string& bytes, int resourceId);
std::string ToTableText(const QString& text, int resourceId);

// A tooltip that shows `plain` as it is: Qt guesses rich text in tooltips, so router text is
// escaped into a paragraph instead of being left to that guess.
QString PlainToolTip(const QString& plain);

}  // namespace torvane
