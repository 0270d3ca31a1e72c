// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "fakes/FakeClock.h"
#include "intake/LineReader.h"
#include "tools/RouterLines.h"

using namespace torvane;

// One datagram in, one line out: its kind, how far its signature holds, its clock verdict and
// its fields, with the sender it came from; nothing else is asked or changed.
TEST(RouterLineTest, EachDatagramReadsAsOneLineWithItsSenderAndVerdicts) {
    test::FakeClock clock;
    clock.SetLocal({2009, 5, 14, 7, 41, 48});
    const RouterValues router;
    const auto head = [&](int offset, bool wrongToken) {
        return sim::SignedHead(router, clock.ToLocal(clock.NowUnix() + offset), wrongToken);
    };
    sim::AlertFields nimda;
    nimda.name = "Nimda.A";
    nimda.direction = "L2W";
    struct Case {
        const char* name;
        std::string message;
        bool timeCheck;
        LineSignature signature;
        LineKind kind;
        bool current;
        std::string text;  // the alert's name, or the line's message
    } cases[] = {
        {"no router line", "hello", false, LineSignature::NoAlertTag, LineKind::Alert, true, ""},
        {"forged alert", sim::AlertLine(head(0, true), nimda), false, LineSignature::BadToken, LineKind::Alert, true,
         ""},
        {"alert", sim::AlertLine(head(0, false), nimda), false, LineSignature::Signed, LineKind::Alert, true,
         "Nimda.A"},
        {"stale alert, clock checked", sim::AlertLine(head(-3600, false), nimda), true, LineSignature::Signed,
         LineKind::Alert, false, "Nimda.A"},
        {"stale alert, no clock check", sim::AlertLine(head(-3600, false), nimda), false, LineSignature::Signed,
         LineKind::Alert, true, "Nimda.A"},
        {"message", sim::MessageLine(head(0, false), "call the help desk"), true, LineSignature::Signed,
         LineKind::Message, true, "call the help desk"},
        {"unblock", sim::UnblockLine(head(0, false)), false, LineSignature::Signed, LineKind::Unblock, true, ""},
        {"query", sim::IdentityQuery(head(0, false)), false, LineSignature::Signed, LineKind::Query, true,
         sim::IdentityQuery(head(0, false))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyslogDatagram d;
        d.message = c.message;
        d.sourceAddress = "10.0.0.1";
        d.peerAddress = "10.0.0.7";
        d.relayed = 1;
        d.receiveTime = "2009-05-14 07:41:48";
        d.routerTime = "May 14 07:41:48";
        TimeCheckSettings timeCheck;
        timeCheck.m_enabled = c.timeCheck;
        TokenCipher cipher;
        const RouterLine line = ReadRouterLine(d, router, timeCheck, clock, cipher);
        EXPECT_EQ(line.signature, c.signature);
        EXPECT_EQ(line.kind, c.kind);
        const ClockVerdict verdict = !c.timeCheck || c.signature != LineSignature::Signed ? ClockVerdict::Unchecked
                                     : c.current                                          ? ClockVerdict::Current
                                                                                          : ClockVerdict::Stale;
        EXPECT_EQ(line.clock, verdict);
        EXPECT_EQ(line.kind == LineKind::Alert ? line.alert.name : line.message, c.text);
        EXPECT_EQ(line.sender, "10.0.0.1");
        EXPECT_EQ(line.peer, "10.0.0.7");
        EXPECT_TRUE(line.relayed);
        EXPECT_EQ(line.received, d.receiveTime);
        if (c.kind == LineKind::Alert && c.signature == LineSignature::Signed) {
            EXPECT_EQ(line.alert.direction, "L2W");
            EXPECT_EQ(line.alert.systemTime, d.receiveTime);
        }
        if (c.timeCheck && c.current) {
            EXPECT_GT(line.expiresUnix, clock.NowUnix());
        }
    }
}
