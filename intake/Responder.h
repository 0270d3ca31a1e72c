// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "intake/IntakeCounters.h"
#include "router/RouterValues.h"
#include "router/TokenCipher.h"
#include "intake/AnswerPolicy.h"
#include "intake/DatagramSender.h"
#include "intake/HostIdentity.h"
#include "platform/Clock.h"

namespace torvane {

// Answers the router's identity and port queries: builds the signed answer from the host's
// identity texts, asks the answer policy where and how often it may go, sends it and counts
// what became of it. Owns the identity, the answer rates and the answer counts.
class Responder {
public:
    Responder(const RouterValues& router, const IClock& clock, IDatagramSender& sender);

    // Answers query to destination; the cipher goes on in the chain of the query's own token.
    void Answer(const std::string& destination, bool relayed, bool pinned, std::string query, TokenCipher& cipher);
    // See AnswerPolicy::SetOwnSubnets.
    void SetOwnSubnets(std::vector<Ipv4Subnet> subnets) { m_policy.SetOwnSubnets(std::move(subnets)); }
    void SetIdentity(HostIdentity identity) { m_identity = std::move(identity); }
    const HostIdentity& Identity() const { return m_identity; }
    // The answers sent, limited and refused; every other count stays 0.
    const IntakeCounters& Counters() const { return m_counters; }

private:
    HostIdentity m_identity;
    IntakeCounters m_counters;
    const RouterValues& m_router;
    const IClock& m_clock;
    IDatagramSender& m_sender;
    AnswerPolicy m_policy;
};

}  // namespace torvane
