// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Text helpers for hostile input: each yields some text and never throws.
namespace torvane {

bool Contains(std::string_view text, std::string_view pattern);
// The text without the characters of blanks (by default blanks and tabs) at either end.
std::string_view Trim(std::string_view text, std::string_view blanks = " \t");

// The length of the well-formed UTF-8 character at text[i]: 1 for ASCII, 2 to 4 for a
// multi-byte one (no overlong form, surrogate or code point above U+10FFFF), 0 for a byte
// that starts none or a sequence cut off by the end.
std::size_t Utf8CharacterAt(std::string_view text, std::size_t i);
// True when text[i] starts one of the invisible characters that reorder or break the text
// around them: U+200E-U+200F, U+202A-U+202E and U+2066-U+2069 (direction marks, embeddings,
// overrides, isolates) and U+2028-U+2029 (line and paragraph separators).
bool DirectionOrLineControlAt(std::string_view text, std::size_t i);
// The well-formed UTF-8 characters of text, without the bytes that start none (what a cut
// at a position counted in bytes can leave at either end).
std::string WholeUtf8(std::string_view text);
// A word from outside (the command line, a hand-edited setting) fit to quote in a message:
// its first maxBytes bytes, cut at a character boundary and followed by "..." when longer;
// control bytes, direction and line controls, and with asciiOnly every byte outside printable
// ASCII, written as \xNN.
std::string QuotableText(std::string_view text, std::size_t maxBytes = 64, bool asciiOnly = false);

// UTF-8 text with its backslashes and quote escaped, line feed, carriage return and tab as
// \n, \r, \t, the other control bytes and DEL printed by controlFormat (which takes the byte);
// each byte that starts no well-formed UTF-8 character becomes U+FFFD.
std::string EscapedText(std::string_view text, char quote, const char* controlFormat);
// A JSON string literal of UTF-8 text: quote and backslash escaped, line feed, carriage
// return and tab as \n, \r, \t, the other control bytes and DEL as \u00XX; each byte that
// starts no well-formed UTF-8 character becomes U+FFFD. Every JSON writer goes through it.
std::string JsonString(std::string_view text);

// Decimal integer read from the start ("  -12x" -> -12, "" -> 0), printed as "%02X".
std::string DecimalToHex(std::string_view decimal);
// Each byte as two upper-case hex digits, joined.
std::string HexOfBytes(const unsigned char* bytes, std::size_t n);

}  // namespace torvane
