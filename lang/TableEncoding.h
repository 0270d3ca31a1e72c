// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// The one conversion between a language file's bytes and UTF-8, made by the file's reader
// (and by a window system that wants GBK): GBK for the Chinese table (212), the bytes
// unchanged for the English one. Invalid or cut-off input becomes U+FFFD
// (towards UTF-8) or '?' (towards GBK), one mark per bad sequence start, and the rest goes on.
std::string TableTextToUtf8(const std::string& bytes, int resourceId);
std::string Utf8ToTableText(const std::string& utf8, int resourceId);

}  // namespace torvane
