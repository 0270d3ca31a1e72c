// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "notify/PopupRect.h"

namespace torvane {

// 0xRRGGBB of the pixel at (x, y).
using PixelReader = std::function<std::uint32_t(int x, int y)>;

inline constexpr std::uint32_t kSkinTransparent = 0xFF00FF;

// The window region of a skin: one rectangle per run of non-transparent pixels, rows from the
// bottom row up, each run one pixel high. The region is the union of the rectangles.
std::vector<PopupRect> MakeRegionFromBitmap(int width, int height, const PixelReader& pixel, std::uint32_t transparent);

}  // namespace torvane
