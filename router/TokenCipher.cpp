// SPDX-License-Identifier: GPL-3.0-or-later
#include "router/TokenCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace torvane {

namespace {
// The cipher is looked up once per process: a fetch walks the provider tables.
const EVP_CIPHER* Aes256Cbc() {
    static EVP_CIPHER* const kCipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return kCipher;
}
}  // namespace

struct TokenCipher::Context {
    EVP_CIPHER_CTX* ctx = nullptr;
    // The key whose schedule ctx holds; a line with the same key only resets the IV.
    std::string key;
    bool keyed = false;
    bool ready = false;
};

TokenCipher::TokenCipher() : m_ctx(std::make_unique<Context>()) {
    m_ctx->ctx = EVP_CIPHER_CTX_new();
    if (m_ctx->ctx == nullptr) throw std::bad_alloc();
}

TokenCipher::~TokenCipher() {
    EVP_CIPHER_CTX_free(m_ctx->ctx);
}

bool TokenCipher::Begin(std::string_view key, std::string_view iv) {
    m_ctx->ready = false;
    if (key.size() != 32 || iv.size() != 16) return false;
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    if (m_ctx->keyed && m_ctx->key == key) {
        // Same key: keep its schedule, restart the chain from the new IV.
        if (EVP_EncryptInit_ex(m_ctx->ctx, nullptr, nullptr, nullptr, v) != 1) return false;
    } else {
        m_ctx->keyed = false;
        const EVP_CIPHER* cipher = Aes256Cbc();
        if (cipher == nullptr) return false;
        const auto* k = reinterpret_cast<const unsigned char*>(key.data());
        if (EVP_EncryptInit_ex(m_ctx->ctx, cipher, nullptr, k, v) != 1) return false;
        // Whole blocks only: the chaining value must advance by exactly one block per call.
        EVP_CIPHER_CTX_set_padding(m_ctx->ctx, 0);
        m_ctx->key.assign(key);
        m_ctx->keyed = true;
    }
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
    int produced = 0;
    if (EVP_EncryptUpdate(m_ctx->ctx, out.data(), &produced, plain.data(), static_cast<int>(plain.size())) != 1 ||
        produced != static_cast<int>(out.size())) {
        // Cannot happen for AES with a valid key; an all-zero block matches no token.
        m_ctx->ready = false;
        m_ctx->keyed = false;
        return CipherBlock{};
    }
    return out;
}

}  // namespace torvane
