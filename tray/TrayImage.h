// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string_view>

namespace torvane {

// The pictures the tray icon shows: the program's own, an alert and a block.
enum class TrayImage { Main, Alert, Block };

// The stem of an image's files (res/icons/STEM-SIZE.png, made by res/icons/make_icons.py);
// the names stay as shipped, so themes and packages that copied them still find them.
constexpr std::string_view TrayImageFile(TrayImage image) {
    switch (image) {
        case TrayImage::Alert:
            return "icon250";
        case TrayImage::Block:
            return "icon251";
        case TrayImage::Main:
            break;
    }
    return "icon210";
}

}  // namespace torvane
