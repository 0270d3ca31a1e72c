// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace torvane {

// A tooltip that shows `plain` as it is: Qt guesses rich text in tooltips, so router text is
// escaped into a paragraph instead of being left to that guess.
QString PlainToolTip(const QString& plain);

}  // namespace torvane
