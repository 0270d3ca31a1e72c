// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace torvane {

// A rectangle as left, top, right, bottom; right and bottom lie outside.
struct PopupRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Left and top edges inside, right and bottom edges outside.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PopupRect&) const = default;
};

}  // namespace torvane
