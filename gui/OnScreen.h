// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace torvane {

// Moves a shown box so that it and its frame lie inside the available area of the screen it
// is mostly on (the panels left free). Placed over its parent, a box near the screen's edge
// would otherwise open partly off it: window managers place a dialog where it asks to be.
void KeepOnScreen(QWidget& box);

}  // namespace torvane
