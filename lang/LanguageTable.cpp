// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/LanguageTable.h"

#include <algorithm>
#include <cstdlib>

#include "lang/TableEncoding.h"

extern const unsigned char kEnglishLanguageFile[];
extern const std::size_t kEnglishLanguageFileSize;
extern const unsigned char kChineseLanguageFile[];
extern const std::size_t kChineseLanguageFileSize;

namespace torvane {

namespace {

constexpr std::size_t kMaxLine = 499;

bool IsKeyByte(unsigned char c) {
    return c >= 0x21 && c <= 0x7E;
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperKey(std::string_view key) {
    std::string upper(key);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    return upper;
}

}  // namespace

std::string_view BuiltInLanguageFile(Language language) {
    // The files are numbered as their generator writes them: 211 English, 212 Chinese.
    if (language == Language::Chinese)
        return {reinterpret_cast<const char*>(kChineseLanguageFile), kChineseLanguageFileSize};
    return {reinterpret_cast<const char*>(kEnglishLanguageFile), kEnglishLanguageFileSize};
}

LanguageTable::LanguageTable(Language language) : m_language(language) {
    Parse(BuiltInLanguageFile(m_language));
}

LanguageTable::LanguageTable(Language language, std::string_view data) : m_language(language) {
    Parse(data);
}

void LanguageTable::Parse(std::string_view data) {
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find("\r\n", start);
        const std::size_t next = end == std::string_view::npos ? data.size() : end + 2;
        if (end == std::string_view::npos) end = data.size();
        // Lines are at most 499 bytes; the rest of a longer one is ignored.
        const std::string_view line = data.substr(start, std::min(end - start, kMaxLine));
        start = next;

        constexpr std::size_t kNone = std::string_view::npos;
        std::size_t keyStart = kNone, keyEnd = kNone, open = kNone, close = kNone;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (keyStart == kNone && IsKeyByte(c)) keyStart = i;
            if (!IsKeyByte(c) && keyStart != kNone && keyEnd == kNone) keyEnd = i - 1;
            if (c == '[' && keyStart != kNone && keyEnd != kNone && open == kNone) open = i;
            if (c == ']') close = i;
        }
        if (keyStart == kNone || keyEnd == kNone || keyEnd <= keyStart) continue;
        if (open == kNone || close == kNone || close <= open) continue;
        std::string entry(line.substr(keyStart, keyEnd - keyStart + 1));
        entry.append(line.substr(open, close - open + 1));
        // Cut in the file's encoding (a GBK trail byte may be a bracket), kept as UTF-8: the
        // only place the table's encoding is known. The English file is ASCII.
        m_entries.push_back(m_language == Language::Chinese ? GbkToUtf8(entry) : entry);
        // Looked up by every notice of every view: indexed once, the first entry of a key wins.
        const std::string& kept = m_entries.back();
        const std::size_t keptOpen = kept.find('[');
        const std::size_t keptClose = kept.find(']', keptOpen);
        m_values.emplace(UpperKey(std::string_view(kept).substr(0, keptOpen)),
                         kept.substr(keptOpen + 1, keptClose - keptOpen - 1));
    }
}

std::string LanguageTable::GetText(std::string_view key) const {
    const auto found = m_values.find(UpperKey(key));
    return found == m_values.end() ? std::string(kMissingText) : found->second;
}

void LanguageTable::ShowMessage(IMessageBox& box, std::string_view titleKey, std::string_view textKey,
                                const std::string& defaultTitle, const std::string& defaultText) const {
    std::string title = GetText(titleKey);
    // Only an empty value, as in "Key[]", takes the default; a missing key yields "####", which is
    // shown as it is.
    if (title.empty()) title = defaultTitle;
    std::string text = GetText(textKey);
    MessageIcon icon = MessageIcon::Exclamation;
    if (text.empty()) {
        text = defaultText;
        icon = MessageIcon::Error;
    }
    box.Show(title, text, icon);
}

bool IsPrcChineseLocale(std::string_view locale) {
    // Only the language and territory matter: "zh_CN.UTF-8@x" -> "zh_CN".
    return locale.substr(0, locale.find_first_of(".@")) == "zh_CN";
}

Language LanguageForLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    // The first that is set decides, as for every other locale category.
    for (const char* value : {lcAll, lcMessages, lang})
        if (value != nullptr && value[0] != '\0')
            return IsPrcChineseLocale(value) ? Language::Chinese : Language::English;
    return Language::English;
}

}  // namespace torvane
