// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageBox.h"

namespace torvane {

inline constexpr int kEnglishResource = 211;
inline constexpr int kChineseResource = 212;
inline constexpr std::string_view kMissingText = "####";

// Every user-visible text, looked up by key in one built-in language file. The file is in
// its own encoding (ASCII for 211, GBK for 212); every value is handed out as UTF-8.
class LanguageTable {
public:
    // Loads the built-in file of the given resource number (211 or 212; others load 211).
    explicit LanguageTable(int resourceId);
    // Parses arbitrary language-file bytes (for checks of the grammar).
    LanguageTable(int resourceId, std::string_view data);

    // The value of the first entry whose key equals key without regard to ASCII case,
    // or "####".
    std::string GetText(std::string_view key) const;
    // A warning box titled by titleKey showing textKey; empty file values fall back to the
    // defaults (an empty text also switches to the error icon).
    void ShowMessage(IMessageBox& box, std::string_view titleKey, std::string_view textKey,
                     const std::string& defaultTitle, const std::string& defaultText) const;
    int GetResourceId() const { return m_resourceId; }

    // Entries in file order: key immediately followed by "[value]".
    const std::vector<std::string>& Entries() const { return m_entries; }

private:
    void Parse(std::string_view data);

    std::vector<std::string> m_entries;
    int m_resourceId;
};

// The bytes of a built-in language file (empty for an unknown number).
std::string_view BuiltInLanguageFile(int resourceId);

// Whether a POSIX locale name is Chinese of the PRC ("zh_CN.UTF-8", "zh_CN.GBK@x").
bool IsPrcChineseLocale(std::string_view locale);
// The built-in language file for the user's locale, from LC_ALL, then LC_MESSAGES, then
// LANG (the first set decides): 212 for Chinese of the PRC, 211 for everything else.
int ResourceForLocale(const char* lcAll, const char* lcMessages, const char* lang);

}  // namespace torvane
