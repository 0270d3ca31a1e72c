// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// The Chinese language file is GBK; its reader makes each value UTF-8 with this, once. Invalid
// or cut-off input becomes U+FFFD, one mark per bad sequence start, and the rest goes on.
std::string GbkToUtf8(const std::string& gbk);

}  // namespace torvane
