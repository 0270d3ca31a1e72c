// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/TableEncoding.h"

#include <cerrno>
#include <iconv.h>

#include "lang/LanguageTable.h"

namespace torvane {

namespace {

// Converts table text between GBK and UTF-8 through iconv, in pieces of up to 1024 output bytes,
// and passes other tables' text through. Both public functions share this loop and differ in the
// encodings and the mark for bad input. If iconv offers no such conversion, the bytes come back
// unchanged.
std::string Convert(const char* to, const char* from, const std::string& bytes, const std::string& mark) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
    std::string out;
    std::string in = bytes;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        // E2BIG only means the buffer is full: what fitted is already appended, and the next round
        // goes on from inPtr.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: mark it and go on after its first byte.
            out += mark;
            ++inPtr;
            --inLeft;
            // A UTF-8 sequence's continuation bytes belong to the mark already.
            if (mark == "?")
                while (inLeft > 0 && (static_cast<unsigned char>(*inPtr) & 0xC0) == 0x80) {
                    // An emoji of four bytes that GBK lacks thus leaves one '?', not four.
                    ++inPtr;
                    --inLeft;
                }
        }
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace

std::string TableTextToUtf8(const std::string& bytes, int resourceId) {
    if (resourceId != kChineseResource) return bytes;
    return Convert("UTF-8", "GBK", bytes, "\xEF\xBF\xBD");
}

std::string Utf8ToTableText(const std::string& utf8, int resourceId) {
    if (resourceId != kChineseResource) return utf8;
    return Convert("GBK", "UTF-8", utf8, "?");
}

}  // namespace torvane
