// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/RouterLines.h"

#include <openssl/evp.h>

#include <cstdio>

#include "router/RouterProtocol.h"
#include "text/TextCut.h"
#include "router/TokenCipher.h"

namespace torvane::sim {

namespace {

// Builds signed router lines and checks the answers a workstation gives to them. SignedHead makes
// the head, the line functions append their tags to it, and SyslogText and RelayPrefix add what
// stands in front for sending. CheckAnswer works the other way: it recomputes the answer's token
// from the query and decrypts the value the answer carries. Both sides depend on the order of
// EncryptText calls, since the cipher chains each block to the one before.
std::string FlipOneDigit(std::string token) {
    // The new character always differs from the old one ('0' becomes '1', anything else '0'), and
    // the length stays the same.
    if (!token.empty()) token.back() = token.back() == '0' ? '1' : '0';
    return token;
}

// AES-256 decryption of one block (no chaining); the tool needs it to read identity values.
CipherBlock DecryptBlock(const std::string& key, const CipherBlock& in) {
    CipherBlock out{};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int produced = 0;
    if (ctx != nullptr && EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr,
                                             reinterpret_cast<const unsigned char*>(key.data()), nullptr) == 1) {
        // With padding on, OpenSSL would hold back the only block until a final call, and out
        // would stay zero.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, out.data(), &produced, in.data(), static_cast<int>(in.size()));
    }
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

std::optional<CipherBlock> BlockOfHex(const std::string& hex) {
    // 16 bytes need exactly 32 digits; the empty text that Between returns for an absent tag is
    // turned away here too.
    if (hex.size() != 32) return std::nullopt;
    CipherBlock block{};
    for (std::size_t i = 0; i < 16; ++i) {
        unsigned value = 0;
        if (std::sscanf(hex.c_str() + 2 * i, "%2X", &value) != 1) return std::nullopt;
        block[i] = static_cast<unsigned char>(value);
    }
    return block;
}

// The text behind the first open up to the next ']'; nothing when either is missing.
std::string Between(std::string_view text, std::string_view open) {
    const std::size_t at = text.find(open);
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + open.size();
    const std::size_t end = text.find(']', start);
    return end == std::string_view::npos ? std::string() : std::string(text.substr(start, end - start));
}

}  // namespace

std::string SignedHead(const RouterValues& values, const CivilTime& routerTime, bool wrongToken) {
    const std::string code = TimeCode(routerTime);
    TokenCipher cipher;
    cipher.Begin(values.tokenKey, values.tokenIv);
    const CipherBlock block = cipher.EncryptText(code + values.tokenSuffix);
    std::string token = TokenOfBlock(block.data());
    // Changed only after encryption, so the time code stays true and the token alone is wrong.
    if (wrongToken) token = FlipOneDigit(token);
    return "[Alert][p=" + code + "][t=" + token + "]";
}

std::string AlertLine(const std::string& head, const AlertFields& f) {
    std::string line = head + "[c=" + f.category + "][v1=" + (f.direction == "L2W" ? "L->W" : "W->L") +
                       "][v2=" + f.name + "][v3=" + f.action + "]";
    if (!f.severity.empty()) line += "[v4=" + f.severity + "]";
    line += " SID=" + f.sid + ", AttackType=" + f.attackType + ", S:R=TCP, " + f.source + "->" + f.destination + "]";
    return line;
}

std::string UnblockLine(const std::string& head) {
    return head + "[c=UBLK]";
}

std::string MessageLine(const std::string& head, const std::string& text) {
    return head + "[c=MSG][m=" + text + "]";
}

std::string IdentityQuery(const std::string& head) {
    return head + "[c=CMD][s=ID]";
}

std::string PortQuery(const std::string& head, const std::string& port) {
    return head + "[c=CMD][s=PORT][v=" + port + "]";
}

std::string SyslogText(int facility, const CivilTime& t, const std::string& line) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = (t.month >= 1 && t.month <= 12) ? t.month : 1;
    char header[64];
    // The syslog priority is facility * 8 plus severity 6 (informational), so facility 16 gives
    // <134>.
    std::snprintf(header, sizeof header, "<%d>%s %2d %02d:%02d:%02d gateway: ", facility * 8 + 6, kMonths[month - 1],
                  t.day, t.hour, t.minute, t.second);
    return header + line;
}

std::string RelayPrefix(const std::string& address, int port) {
    return "[RIP=" + address + " RPORT=" + std::to_string(port) + "]";
}

AnswerCheck CheckAnswer(const RouterValues& values, const std::string& query, const std::string& answer) {
    AnswerCheck check;
    check.echoesQuery = answer.compare(0, query.size(), query) == 0;
    const std::size_t tail = check.echoesQuery ? query.size() : answer.find("[Alert]", 1);
    if (tail == std::string::npos) return check;
    const std::string own = answer.substr(tail);

    // Replay the router's side of the chain: first block from the query's own time code.
    TokenCipher cipher;
    cipher.Begin(values.tokenKey, values.tokenIv);
    cipher.EncryptText(Between(query, "[p=") + values.tokenSuffix);
    check.workstationTimeCode = Between(own, "[p=");
    const CipherBlock second = cipher.EncryptText(check.workstationTimeCode + values.tokenSuffix);
    check.tokenOk = Between(own, "[t=") == TokenOfBlock(second.data());

    if (Contains(own, "[s=ID]"))
        check.kind = "ID";
    else if (Contains(own, "[s=PORT]"))
        check.kind = "PORT";
    const auto value = BlockOfHex(Between(own, "[m="));
    if (value) {
        CipherBlock plain = DecryptBlock(values.tokenKey, *value);
        for (std::size_t i = 0; i < plain.size(); ++i)
            plain[i] ^= second[i];
        for (unsigned char c : plain) {
            if (c == 0) break;
            check.payload.push_back(static_cast<char>(c));
        }
    }
    return check;
}

}  // namespace torvane::sim
