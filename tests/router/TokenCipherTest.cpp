// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "text/TextCut.h"
#include "router/TokenCipher.h"

using namespace torvane;

namespace {
// Checks a cipher that turns each text into one 16-byte AES-256 block and chains it to the block
// before it. Begin sets key and vector and restarts the chain, so it has to succeed before
// EncryptText gives a real block; after a refused Begin the result is CipherBlock{}. Bytes and Hex
// convert between hex strings and raw bytes, so that a failed comparison prints readable text. The
// tests measure the cipher against published vectors, against a fresh cipher, and against a second
// one fed with slightly different text.
std::string Bytes(const std::string& hex) {
    std::string out;
    // Two hex digits make one byte, so "603D" becomes the bytes 60 and 3D. The string needs an
    // even number of digits, or its last digit would be read as a byte of its own.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}
std::string Hex(const CipherBlock& b) {
    return HexOfBytes(b.data(), b.size());
}
}  // namespace

// NIST SP 800-38A, F.2.5 CBC-AES256.Encrypt: four chained blocks.
TEST(TokenCipher, MatchesNistCbcAes256Vectors) {
    const std::string key = Bytes("603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4");
    const std::string iv = Bytes("000102030405060708090A0B0C0D0E0F");
    struct Row {
        const char* plain;
        const char* cipher;
    } rows[] = {
        {"6BC1BEE22E409F96E93D7E117393172A", "F58C4C04D6E5F1BA779EABFB5F7BFBD6"},
        {"AE2D8A571E03AC9C9EB76FAC45AF8E51", "9CFC4E967EDB808D679F777BC6702C7D"},
        {"30C81C46A35CE411E5FBC1191A0A52EF", "39F23369A9D9BACFA530E26304231461"},
        {"F69F2445DF4F9B17AD2B417BE66C3710", "B2EB05E2C39BE9FCDA6C19078C6A9D1B"},
    };
    // One cipher runs through all rows in their order: each block goes into the next, so the
    // second row gives its value only after the first.
    TokenCipher cipher;
    ASSERT_TRUE(cipher.Begin(key, iv));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plain);
        EXPECT_EQ(Hex(cipher.EncryptText(Bytes(row.plain))), row.cipher);
    }
}

// One cipher serves many lines: each Begin restarts the chain exactly as a fresh cipher
// would, whether the key stays, changes, or a refused Begin came in between.
TEST(TokenCipher, ReusedCipherRestartsEachLineLikeAFreshOne) {
    const std::string nistKey = Bytes("603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4");
    const std::string nistIv = Bytes("000102030405060708090A0B0C0D0E0F");
    const std::string otherKey(32, 'k'), otherIv(16, 'v');
    // The rows cover a new vector under the same key, a new key under the same vector, the same
    // pair twice in a row, and a return to an earlier pair.
    struct Line {
        const std::string* key;
        const std::string* iv;
        bool refusedFirst;
    } lines[] = {
        {&nistKey, &nistIv, false},   {&nistKey, &otherIv, false}, {&nistKey, &nistIv, false},
        {&otherKey, &nistIv, false},  {&nistKey, &nistIv, true},   {&otherKey, &otherIv, false},
        {&otherKey, &otherIv, false}, {&nistKey, &nistIv, false},
    };
    // Lengths of 16, 12 and 5 bytes, so the chain runs over a full block and over padded ones.
    const std::string texts[] = {Bytes("6BC1BEE22E409F96E93D7E117393172A"), "second block", "third"};
    TokenCipher reused;
    int n = 0;
    for (const Line& line : lines) {
        SCOPED_TRACE(n++);
        if (line.refusedFirst) {
            // The vector has 5 bytes instead of 16. The key and vector of the line before must not
            // stay in use after the refusal, hence the empty block.
            EXPECT_FALSE(reused.Begin(*line.key, "short"));
            EXPECT_EQ(reused.EncryptText("x"), CipherBlock{});
        }
        TokenCipher fresh;
        ASSERT_TRUE(reused.Begin(*line.key, *line.iv));
        ASSERT_TRUE(fresh.Begin(*line.key, *line.iv));
        for (const std::string& text : texts)
            EXPECT_EQ(Hex(reused.EncryptText(text)), Hex(fresh.EncryptText(text)));
    }
    // The loop shows only that both ciphers agree. This known value shows that the reused one is
    // also right after all those restarts.
    ASSERT_TRUE(reused.Begin(nistKey, nistIv));
    EXPECT_EQ(Hex(reused.EncryptText(texts[0])), "F58C4C04D6E5F1BA779EABFB5F7BFBD6");
}

TEST(TokenCipher, TextBecomesItsFirstSixteenBytesZeroPadded) {
    const std::string key(32, 'k'), iv(16, 'v');
    // A new cipher for each call makes the result a first block under the same key and vector, so
    // two results can differ only through their texts.
    auto first = [&](std::string_view text) {
        TokenCipher c;
        c.Begin(key, iv);
        return c.EncryptText(text);
    };
    EXPECT_EQ(first("0123456789ABCDEFGHIJ"), first("0123456789ABCDEF"));
    // The length 16 is given because a view made from the literal alone would end at the first
    // zero byte.
    EXPECT_EQ(first("0123456789AB"), first(std::string_view("0123456789AB\0\0\0\0", 16)));
    EXPECT_NE(first("0123456789AB"), first("0123456789AC"));
}

TEST(TokenCipher, ChainsBlocksWithinOneLineOnly) {
    const std::string key(32, 'k'), iv(16, 'v');
    TokenCipher a, b;
    a.Begin(key, iv);
    b.Begin(key, iv);
    EXPECT_EQ(a.EncryptText("same"), b.EncryptText("same"));
    EXPECT_EQ(a.EncryptText("next"), b.EncryptText("next"));

    TokenCipher c, d;
    c.Begin(key, iv);
    d.Begin(key, iv);
    // The returned blocks are ignored, since only their effect on the chain matters. The two texts
    // differ within their first 16 bytes, so the cut to one block does not make them equal.
    c.EncryptText("first one");
    d.EncryptText("first two");
    EXPECT_NE(c.EncryptText("next"), d.EncryptText("next")) << "the second block depends on the first";
}

TEST(TokenCipher, RefusesKeysAndVectorsOfTheWrongLength) {
    TokenCipher c;
    // Only one of the two lengths is wrong in each call, so neither check can hide behind the
    // other.
    EXPECT_FALSE(c.Begin(std::string(31, 'k'), std::string(16, 'v')));
    EXPECT_FALSE(c.Begin(std::string(32, 'k'), std::string(17, 'v')));
    EXPECT_EQ(c.EncryptText("x"), CipherBlock{});
}
