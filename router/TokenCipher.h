// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <memory>
#include <string_view>

namespace torvane {

using CipherBlock = std::array<unsigned char, 16>;

// AES-256-CBC over one router line: each EncryptText is one block chained to the last.
// A text becomes a block from its first 16 bytes, zero-padded when shorter.
class TokenCipher {
public:
    TokenCipher();
    ~TokenCipher();
    TokenCipher(const TokenCipher&) = delete;
    TokenCipher& operator=(const TokenCipher&) = delete;

    // key: 32 bytes, iv: 16 bytes. Returns false (and encrypts nothing) on other lengths.
    bool Begin(std::string_view key, std::string_view iv);
    CipherBlock EncryptText(std::string_view text);
    CipherBlock EncryptBlock(const CipherBlock& plain);

private:
    struct Context;
    std::unique_ptr<Context> m_ctx;
};

}  // namespace torvane
