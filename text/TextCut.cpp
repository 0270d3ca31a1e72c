// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/TextCut.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace torvane {

bool Contains(std::string_view text, std::string_view pattern) {
    return text.find(pattern) != std::string_view::npos;
}

std::string DecimalToHex(std::string_view decimal) {
    std::size_t i = 0;
    while (i < decimal.size() && (decimal[i] == ' ' || decimal[i] == '\t' || decimal[i] == '\n' || decimal[i] == '\r' ||
                                  decimal[i] == '\v' || decimal[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < decimal.size() && (decimal[i] == '+' || decimal[i] == '-')) {
        negative = decimal[i] == '-';
        ++i;
    }
    // Saturate like strtol instead of overflowing on long digit runs.
    std::int64_t value = 0;
    for (; i < decimal.size() && decimal[i] >= '0' && decimal[i] <= '9'; ++i) {
        value = value * 10 + (decimal[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    }
    if (negative) value = -value;
    // "%02X" prints an int's two's-complement bits.
    auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[bits & 0xF]);
        bits >>= 4;
    } while (bits != 0);
    if (out.size() < 2) out.insert(out.begin(), '0');
    return out;
}

std::string HexOfBytes(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
    return out;
}

bool DirectionOrLineControlAt(std::string_view text, std::size_t i) {
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xE2) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if (second == 0x80) return third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE);
    return second == 0x81 && third >= 0xA6 && third <= 0xA9;
}

std::string WholeUtf8(std::string_view text) {
    // Whole runs are copied at once: a well-formed field is one copy.
    std::string whole;
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8CharacterAt(text, i);
        if (n != 0) {
            i += n;
            continue;
        }
        whole.append(text.substr(run, i - run));
        run = ++i;
    }
    whole.append(text.substr(run));
    return whole;
}

std::string QuotableText(std::string_view text, std::size_t maxBytes, bool asciiOnly) {
    std::size_t keep = std::min(text.size(), maxBytes);
    // Never half a UTF-8 sequence: back off over continuation bytes.
    if (keep < text.size())
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
            --keep;
    std::string out;
    const std::string_view kept = text.substr(0, keep);
    // A direction or line control would turn or break the message it is quoted in.
    std::size_t hidden = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto byte = static_cast<unsigned char>(kept[i]);
        if (hidden == 0 && DirectionOrLineControlAt(kept, i)) hidden = 3;
        if (hidden > 0 || byte < 0x20 || byte == 0x7F || (asciiOnly && byte >= 0x80)) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += kept[i];
        }
        if (hidden > 0) --hidden;
    }
    if (keep < text.size()) out += "...";
    return out;
}

std::string_view Trim(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string EscapedText(std::string_view text, char quote, const char* controlFormat) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharacterAt(text, i);
        if (length != 1) {
            // A whole character is copied; a byte that starts none is one replacement character.
            out += length == 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(i, length);
            i += length == 0 ? 1 : length;
            continue;
        }
        const char c = text[i++];
        const auto byte = static_cast<unsigned char>(c);
        if (c == quote || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, controlFormat, byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string JsonString(std::string_view text) {
    return '"' + EscapedText(text, '"', "\\u%04x") + '"';
}

std::size_t Utf8CharacterAt(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = i + 2; k < i + length; ++k)
        if (at(k) < 0x80 || at(k) > 0xBF) return 0;
    return length;
}

}  // namespace torvane
