// SPDX-License-Identifier: GPL-3.0-or-later
#include "alertcommand/ExecSplit.h"

#include <utility>

namespace torvane {

namespace {

// What a shell would act on, and a desktop entry therefore asks to be quoted.
constexpr std::string_view kReserved = "'\\><~|&;$*?#()`";

ExecWords Refused(SplitProblem problem, char offending = 0) {
    // Starts from a new result, so words split before the problem are not handed out.
    ExecWords result;
    result.problem = problem;
    result.offending = offending;
    return result;
}

}  // namespace

ExecWords SplitExec(std::string_view line) {
    ExecWords result;
    std::string word;
    // Kept apart from the word's text so that "" in quotes still gives an empty argument.
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            if (inWord) result.words.push_back(std::exchange(word, {}));
            inWord = false;
        } else if (c == '"') {
            // Quotes may open inside a word: a"b c"d is the one word ab cd.
            inWord = true;
            for (++i;; ++i) {
                if (i >= line.size()) return Refused(SplitProblem::OpenQuote);
                char q = line[i];
                // The index stays on the closing quote, and the outer loop steps past it.
                if (q == '"') break;
                if (q == '\\') {
                    // A backslash at the very end leaves the quotes open.
                    if (i + 1 >= line.size()) return Refused(SplitProblem::OpenQuote);
                    q = line[++i];
                    if (std::string_view("\"`$\\").find(q) == std::string_view::npos)
                        return Refused(SplitProblem::BadEscape, q);
                }
                word += q;
            }
        } else if (kReserved.find(c) != std::string_view::npos || c == '\n' || c == '\r') {
            // A line break is refused only here; inside quotes it is kept.
            return Refused(SplitProblem::Unquoted, c);
        } else {
            inWord = true;
            word += c;
        }
    }
    if (inWord) result.words.push_back(std::move(word));
    // A line of blanks alone comes here too.
    if (result.words.empty()) return Refused(SplitProblem::Empty);
    return result;
}

}  // namespace torvane
