// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lang/Language.h"
#include "platform/MessageBox.h"

namespace torvane {

inline constexpr std::string_view kMissingText = "####";

// Every user-visible text, looked up by key in one built-in language file. The file is in
// its own encoding (ASCII for English, GBK for Chinese); every value is handed out as UTF-8.
class LanguageTable {
public:
    // Loads the language's built-in file.
    explicit LanguageTable(Language language);
    // Parses arbitrary language-file bytes in that language's encoding (for checks of the grammar).
    LanguageTable(Language language, std::string_view data);

    // The value of the first entry whose key equals key without regard to ASCII case,
    // or "####".
    std::string GetText(std::string_view key) const;
    // A warning box titled by titleKey showing textKey; empty file values fall back to the
    // defaults (an empty text also switches to the error icon).
    void ShowMessage(IMessageBox& box, std::string_view titleKey, std::string_view textKey,
                     const std::string& defaultTitle, const std::string& defaultText) const;
    Language GetLanguage() const { return m_language; }

    // Entries in file order: key immediately followed by "[value]".
    const std::vector<std::string>& Entries() const { return m_entries; }

private:
    void Parse(std::string_view data);

    std::vector<std::string> m_entries;
    std::unordered_map<std::string, std::string> m_values;  // by the key in upper case
    Language m_language;
};

// The bytes of the language's built-in file.
std::string_view BuiltInLanguageFile(Language language);

// Whether a POSIX locale name is Chinese of the PRC ("zh_CN.UTF-8", "zh_CN.GBK@x").
bool IsPrcChineseLocale(std::string_view locale);
// The built-in language file for the user's locale, from LC_ALL, then LC_MESSAGES, then
// LANG (the first set decides): Chinese for Chinese of the PRC, English for everything else.
Language LanguageForLocale(const char* lcAll, const char* lcMessages, const char* lang);

}  // namespace torvane
