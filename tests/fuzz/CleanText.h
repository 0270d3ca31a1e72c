// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string_view>

#include "text/TextCut.h"

namespace torvane::fuzz {

// What the intake keeps of outside text: no control byte (C0, DEL or C1), no direction or
// line control, and only whole, well-formed UTF-8 characters.
inline bool CleanText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return false;
        const std::size_t length = Utf8CharacterAt(text, i);
        if (length == 0) return false;
        if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
        if (DirectionOrLineControlAt(text, i)) return false;
        i += length;
    }
    return true;
}

}  // namespace torvane::fuzz
