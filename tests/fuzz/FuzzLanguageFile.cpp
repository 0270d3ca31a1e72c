// SPDX-License-Identifier: GPL-3.0-or-later
// The language-file loader and lookup on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lang/LanguageTable.h"

// Builds a table from the input, traps if a kept entry lacks a '[' or a closing ']', then looks up
// the text before each entry's first '['.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    const LanguageTable table(Language::English, std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& entry : table.Entries()) {
        // The '[' test runs first, so an empty entry traps before back(), which is undefined on an
        // empty string.
        if (entry.find('[') == std::string::npos || entry.back() != ']') __builtin_trap();
        (void)table.GetText(std::string_view(entry).substr(0, entry.find('[')));
    }
    (void)table.GetText("Title_ATK");
    return 0;
}
