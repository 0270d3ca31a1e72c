// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/SkinRegion.h"

namespace torvane {

// Scans each row from left to right, with start holding the open run's first pixel, or -1 between
// runs.
std::vector<PopupRect> MakeRegionFromBitmap(int width, int height, const PixelReader& pixel,
                                            std::uint32_t transparent) {
    std::vector<PopupRect> runs;
    for (int y = height - 1; y >= 0; --y) {
        int start = -1;
        for (int x = 0; x < width; ++x) {
            const bool opaque = pixel(x, y) != transparent;
            if (opaque && start < 0) start = x;
            if (!opaque && start >= 0) {
                // x is already outside the run: pixels 2 to 4 give left 2, right 5.
                runs.push_back({start, y, x, y + 1});
                start = -1;
            }
        }
        // Closes a run that reaches the right edge.
        if (start >= 0) runs.push_back({start, y, width, y + 1});
    }
    return runs;
}

}  // namespace torvane
