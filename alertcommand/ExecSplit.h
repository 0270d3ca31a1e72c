// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// Why a command line could not be split; None when it could.
enum class SplitProblem { None, Empty, OpenQuote, BadEscape, Unquoted };

// A program and its fixed arguments, as a desktop entry's Exec splits them: words apart at
// blanks, a word in double quotes may hold blanks, and inside the quotes a backslash keeps
// '"', '`', '$' or '\' as itself. No shell runs it and no field code is expanded ('%' is a
// character like any other), so a character a shell would act on must be inside quotes:
// otherwise the line is refused rather than run in a way its writer did not mean.
struct ExecWords {
    std::vector<std::string> words;  // empty unless problem is None
    SplitProblem problem = SplitProblem::None;
    char offending = 0;  // BadEscape, Unquoted: the character
};

ExecWords SplitExec(std::string_view line);

}  // namespace torvane
