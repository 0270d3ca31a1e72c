// SPDX-License-Identifier: GPL-3.0-or-later
#include "router/TokenCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace torvane {

namespace {
// The block cipher alone, looked up once per process (a fetch walks the provider tables). The
// chain is kept here: each CBC block is the block cipher of the text XOR the previous block,
// so a line's new IV touches no cipher context at all.
const EVP_CIPHER* Aes256Ecb() {
    static EVP_CIPHER* const kCipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    return kCipher;
}
}  // namespace

struct TokenCipher::Context {
    EVP_CIPHER_CTX* ctx = nullptr;
    // The key whose schedule ctx holds; a line with the same key keeps it.
    std::string key;
    bool keyed = false;
    bool ready = false;
    CipherBlock chain{};  // the IV, then the last block made
};

TokenCipher::TokenCipher() : m_ctx(std::make_unique<Context>()) {
    // The first fetch loads the library's configuration and providers, which takes a while:
    // done here, at start, not when the first line of a storm is checked.
    Aes256Ecb();
    m_ctx->ctx = EVP_CIPHER_CTX_new();
    if (m_ctx->ctx == nullptr) throw std::bad_alloc();
}

TokenCipher::~TokenCipher() {
    EVP_CIPHER_CTX_free(m_ctx->ctx);
}

bool TokenCipher::Begin(std::string_view key, std::string_view iv) {
    m_ctx->ready = false;
    if (key.size() != 32 || iv.size() != 16) return false;
    if (!m_ctx->keyed || m_ctx->key != key) {
        m_ctx->keyed = false;
        const EVP_CIPHER* cipher = Aes256Ecb();
        if (cipher == nullptr) return false;
        const auto* k = reinterpret_cast<const unsigned char*>(key.data());
        if (EVP_EncryptInit_ex(m_ctx->ctx, cipher, nullptr, k, nullptr) != 1) return false;
        // Whole blocks only, one out for each one in.
        EVP_CIPHER_CTX_set_padding(m_ctx->ctx, 0);
        m_ctx->key.assign(key);
        m_ctx->keyed = true;
    }
    std::memcpy(m_ctx->chain.data(), iv.data(), m_ctx->chain.size());
    m_ctx->ready = true;
    return true;
}

CipherBlock TokenCipher::EncryptText(std::string_view text) {
    CipherBlock plain{};
    std::memcpy(plain.data(), text.data(), std::min(text.size(), plain.size()));
    return EncryptBlock(plain);
}

CipherBlock TokenCipher::EncryptBlock(const CipherBlock& plain) {
    CipherBlock out{};
    if (!m_ctx->ready) return out;
    CipherBlock mixed;
    for (std::size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = static_cast<unsigned char>(plain[i] ^ m_ctx->chain[i]);
    int produced = 0;
    if (EVP_EncryptUpdate(m_ctx->ctx, out.data(), &produced, mixed.data(), static_cast<int>(mixed.size())) != 1 ||
        produced != static_cast<int>(out.size())) {
        // Cannot happen for AES with a valid key; an all-zero block matches no token.
        m_ctx->ready = false;
        m_ctx->keyed = false;
        return CipherBlock{};
    }
    m_ctx->chain = out;
    return out;
}

}  // namespace torvane
