// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/TableEncoding.h"

#include <cerrno>
#include <iconv.h>

namespace torvane {

std::string GbkToUtf8(const std::string& gbk) {
    iconv_t cd = ::iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return gbk;
    std::string out;
    std::string in = gbk;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: mark it and go on after its first byte.
            out += "\xEF\xBF\xBD";
            ++inPtr;
            --inLeft;
        }
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace torvane
