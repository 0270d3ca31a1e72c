// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Responder.h"

#include "router/RouterProtocol.h"
#include "text/TextCut.h"
#include "intake/LineReader.h"

namespace torvane {

Responder::Responder(const RouterValues& router, const IClock& clock, IDatagramSender& sender)
    : m_router(router), m_clock(clock), m_sender(sender) {
}

void Responder::Answer(const std::string& destination, bool relayed, bool pinned, std::string query,
                       TokenCipher& cipher) {
    const CivilTime now = m_clock.ToLocal(m_clock.NowUnix());
    const std::string ownCode = TimeCode(now);
    const CipherBlock ownToken = cipher.EncryptText(ownCode + m_router.tokenSuffix);
    const std::string head = "[Alert][p=" + ownCode + "][t=" + TokenOfBlock(ownToken.data());

    if (Contains(query, "[s=ID]")) {
        const std::string payload = m_identity.ipCode + m_identity.macCode + m_identity.cpuCode;
        const CipherBlock value = cipher.EncryptText(payload);
        query += head + "][c=CMD][s=ID][m=" + HexOfBytes(value.data(), value.size()) + "]";
    } else if (Contains(query, "[s=PORT]")) {
        const std::string payload =
            m_identity.ipCode + m_identity.macCode + DecimalToHex(LastEqualsValue(query)) + m_router.portFiller;
        const CipherBlock value = cipher.EncryptText(payload);
        query += head + "][c=CMD][s=PORT][m=" + HexOfBytes(value.data(), value.size()) + "]";
    }

    switch (m_policy.Decide(destination, relayed, pinned, m_clock.MonotonicMs())) {
        case AnswerVerdict::Refused:
            ++m_counters.answersRefused;
            return;
        case AnswerVerdict::Limited:
            ++m_counters.answersLimited;
            return;
        case AnswerVerdict::Send:
            break;
    }
    const std::vector<unsigned char> frame = FrameAnswer(query);
    if (frame.empty()) return;
    if (m_sender.SendTo(frame.data(), frame.size(), kAnswerPort, destination)) ++m_counters.answered;
}

}  // namespace torvane
