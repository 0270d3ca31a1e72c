// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace torvane {

// The program's built-in languages, each with a language file of its own.
enum class Language { English, Chinese };

}  // namespace torvane
