// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "text/TextCut.h"

using namespace torvane;

TEST(TextCut, DecimalToHexReadsLikeAtoiAndPrintsAtLeastTwoUpperDigits) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"5", "05"},
        {"14", "0E"},
        {"2009", "7D9"},
        {"", "00"},
        {"12", "0C"},
        {"  255x", "FF"},
        {"+8080", "1F90"},
        {"-1", "FFFFFFFF"},
        {"abc", "00"},
        {"07", "07"},
        // A digit run past the int range saturates instead of overflowing.
        {"99999999999999999999", "7FFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DecimalToHex(c.in), c.out);
    }
}

TEST(TextCut, QuotableTextIsShortAndHasNoControlBytes) {
    struct Case {
        std::string text;
        std::size_t max;
        bool asciiOnly;
        std::string quoted;
    } cases[] = {
        {"bogus", 64, false, "bogus"},
        {std::string(65, 'x'), 64, false, std::string(64, 'x') + "..."},
        {"a\nb\x1b\x7f", 64, false, "a\\x0ab\\x1b\\x7f"},
        // "ab" then the two bytes of U+00E9: a cut after 3 bytes keeps the character whole or not at all.
        {"ab\xc3\xa9z", 3, false, "ab..."},
        {"ab\xc3\xa9z", 4, false, "ab\xc3\xa9..."},
        {"r\xc3\xa9", 64, true, "r\\xc3\\xa9"},
        // A right-to-left override and a line separator would turn or break the message.
        {"a\xe2\x80\xae"
         "b\xe2\x80\xa8",
         64, false, "a\\xe2\\x80\\xaeb\\xe2\\x80\\xa8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuotableText(c.text, c.max, c.asciiOnly), c.quoted);
    }
}

TEST(TextCut, HexOfBytesKeepsLeadingZerosInUpperCase) {
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0xb7};
    EXPECT_EQ(HexOfBytes(bytes, 2), "0AFF");
    EXPECT_EQ(HexOfBytes(bytes, 4), "0AFF00B7");
    EXPECT_EQ(HexOfBytes(bytes, 0), "");
}

TEST(TextCut, WholeUtf8DropsOnlyTheBytesThatStartNoCharacter) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"Nimda.A", "Nimda.A"},
        {"W\xC3\xBCrm", "W\xC3\xBCrm"},
        {"\xB3pe=W\xC3\xBCrm", "pe=W\xC3\xBCrm"},  // cut after a character's first byte
        {"W\xC3\xBCrm\xE4\xBD", "W\xC3\xBCrm"},    // cut inside the last character
        {"a\x80"
         "b\xC0\x80"
         "c",
         "abc"},                                     // a stray continuation byte, an overlong form
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},  // four bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WholeUtf8(c.in), c.out);
    }
}
