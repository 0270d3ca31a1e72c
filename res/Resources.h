// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Registers the program's built-in icons and skin with Qt (once, before the first use).
void InitTorvaneResources();
