// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

namespace torvane {

// A field of a router's line as UTF-8, which every later step takes it for: UTF-8 as it
// came; UTF-8 whose edge a cut went through loses the cut character's bytes; else, when the
// whole field is GBK (a Chinese router's names and messages), converted from GBK; else the
// bytes that start no UTF-8 character dropped.
std::string RouterTextToUtf8(std::string_view text);

// Whether every byte of the text belongs to a well-formed UTF-8 character.
bool IsUtf8(std::string_view text);

}  // namespace torvane
