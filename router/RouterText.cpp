// SPDX-License-Identifier: GPL-3.0-or-later
#include "router/RouterText.h"

#include <iconv.h>

#include <algorithm>
#include <optional>

#include "text/TextCut.h"

namespace torvane {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Whether the text is UTF-8 holding a character beyond ASCII, once a cut has taken at most
// the start or the end of a character at either edge (a tag the line lacks moves the cuts).
bool IsCutUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && i < 3 && IsContinuation(static_cast<unsigned char>(text[i])))
        ++i;
    bool beyondAscii = false;
    for (; i < text.size(); i += Utf8CharacterAt(text, i)) {
        if (Utf8CharacterAt(text, i) == 0) {
            const std::string_view tail = text.substr(i);
            return beyondAscii && tail.size() < 4 && static_cast<unsigned char>(tail[0]) >= 0xC2 &&
                   std::all_of(tail.begin() + 1, tail.end(),
                               [](char c) { return IsContinuation(static_cast<unsigned char>(c)); });
        }
        beyondAscii = beyondAscii || Utf8CharacterAt(text, i) > 1;
    }
    return beyondAscii;
}

// The text converted from GBK, or nothing when any of it is not GBK.
std::optional<std::string> FromGbk(std::string_view text) {
    iconv_t cd = ::iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(text);
    std::string out(text.size() * 2 + 4, '\0');  // two GBK bytes are at most three of UTF-8
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8CharacterAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string RouterTextToUtf8(std::string_view text) {
    if (IsUtf8(text)) return std::string(text);
    if (IsCutUtf8(text)) return WholeUtf8(text);
    if (auto converted = FromGbk(text)) return *std::move(converted);
    return WholeUtf8(text);
}

}  // namespace torvane
