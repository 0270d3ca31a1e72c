// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "fakes/FakeClock.h"
#include "router/RouterProtocol.h"
#include "intake/LineReader.h"
#include "tools/RouterLines.h"

using namespace torvane;

// One datagram in, one line out: its kind, how far its signature holds, its clock verdict and
// its fields, with the sender it came from; nothing else is asked or changed.
TEST(RouterLineTest, EachDatagramReadsAsOneLineWithItsSenderAndVerdicts) {
    test::FakeClock clock;
    clock.SetLocal({2009, 5, 14, 7, 41, 48});
    const RouterValues router;
    // The offset is in seconds from the fake clock: -3600 signs a line for 06:41:48 while the
    // clock stands at 07:41:48. With wrongToken the head keeps its shape but its token does not
    // hold.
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
        // Counts only where the clock is checked on a signed line; the other rows set it to true
        // and expect Unchecked.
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
        // Sender and peer differ here, so a reader that mixed up the relay's address with the
        // first sender's would fail the checks below.
        d.relayed = true;
        d.receiveTime = "2009-05-14 07:41:48";
        d.routerTime = "May 14 07:41:48";
        TimeCheckSettings timeCheck;
        timeCheck.m_enabled = c.timeCheck;
        // A new cipher for each row, so no row leans on key state left by the one before.
        TokenCipher cipher;
        const RouterLine line = ReadRouterLine(d, router, timeCheck, clock, cipher);
        EXPECT_EQ(line.signature, c.signature);
        EXPECT_EQ(line.kind, c.kind);
        // The clock is judged only for a signed line with the check switched on. The alert from an
        // hour ago is therefore Stale in the checked row and Unchecked in the other, though both
        // carry the same text.
        const ClockVerdict verdict = !c.timeCheck || c.signature != LineSignature::Signed ? ClockVerdict::Unchecked
                                     : c.current                                          ? ClockVerdict::Current
                                                                                          : ClockVerdict::Stale;
        EXPECT_EQ(line.clock, verdict);
        // An alert has its text in the record's name, the other kinds in message. A query keeps
        // its whole line there, while an unblock leaves it empty.
        EXPECT_EQ(line.kind == LineKind::Alert ? line.alert.name : line.message, c.text);
        EXPECT_EQ(line.sender, "10.0.0.1");
        EXPECT_EQ(line.peer, "10.0.0.7");
        EXPECT_TRUE(line.relayed);
        EXPECT_EQ(line.received, d.receiveTime);
        // The forged alert and the plain "hello" also have kind Alert, so the kind alone does not
        // tell that the record was filled in; the signature must be looked at too.
        if (c.kind == LineKind::Alert && c.signature == LineSignature::Signed) {
            EXPECT_EQ(line.alert.direction, "L2W");
            // The record is stamped with the time of receipt, not with the time the router wrote
            // in the header.
            EXPECT_EQ(line.alert.systemTime, d.receiveTime);
        }
        // A line that passed the clock check carries the moment it stops being current, which must
        // still lie ahead. Of these rows only "message" gets here.
        if (c.timeCheck && c.current) {
            EXPECT_GT(line.expiresUnix, clock.NowUnix());
        }
    }
}

// The cuts of a signed alert line whose tags are missing or out of order: each field comes out
// as the fixed cut rules give it, never from beyond the line and never throwing.
TEST(RouterLineTest, CutsOfAnAlertWithMissingOrMisplacedTagsStayWithinTheLine) {
    test::FakeClock clock;
    clock.SetLocal({2009, 5, 14, 7, 41, 48});
    const RouterValues router;
    const std::string head = sim::SignedHead(router, clock.ToLocal(clock.NowUnix()), false);
    struct Case {
        const char* name;
        // Follows the signed head directly, so the cuts work on head and tail as one line. That is
        // why "lert" can turn up as a destination: it is "[Alert]" read from index 2 up to its
        // bracket.
        std::string tail;
        // In the row without a category tag the bracketed fields slip one tag on: the category is
        // cut from the v1 tag, the name from v3, and the action from the SID text. Sid, attack
        // type, source and destination still come out as 1, t, a and b.
        std::vector<std::string> fields;  // category, name, action, severity, sid, attack type, source, destination
        // Only the row with its tags in place gives L2W. The others give W2L, even those that
        // contain "L->W", because that text is not where the cut looks for it.
        std::string direction;
    } cases[] = {
        {"nothing behind the token", "", {"", "", "", "", "", "", "", "lert"}, "W2L"},
        {"a ']' before every tag",
         "][c=ATK][v1=L->W][v2=Nimda][v3=Pass][v4=H] SID=1, AttackType=t, S:R=x, a->b]",
         {"", "", "", "", "1", "t", "a", "b"},
         "W2L"},
        {"no category tag",
         "[v1=L->W][v2=Nimda][v3=Pass] SID=1, AttackType=t, S:R=x, a->b]",
         {"1=L->W", "=Pass", "D=1, AttackType=t, S:R=x, a->b", "", "1", "t", "a", "b"},
         "W2L"},
        {"no ']' behind the token", "[c=ATK[v1=L->W[v2=Nimda", {"", "", "", "", "", "", "", "lert"}, "W2L"},
        {"tags in place, fields empty",
         "[c=][v1=L->W][v2=][v3=][v4=] SID=, AttackType=, S:R=, ->]",
         {"", "", "", "", "", "", "", ""},
         "L2W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyslogDatagram d;
        d.message = head + c.tail;
        d.sourceAddress = "10.0.0.1";
        TokenCipher cipher;
        const RouterLine line = ReadRouterLine(d, router, TimeCheckSettings{}, clock, cipher);
        // The head is signed correctly, so damage behind the token must change neither signature
        // nor kind. These stop the test because the fields of an unsigned line would say nothing
        // about the cuts.
        ASSERT_EQ(line.signature, LineSignature::Signed);
        ASSERT_EQ(line.kind, LineKind::Alert);
        const AlertRecord& a = line.alert;
        EXPECT_EQ((std::vector<std::string>{a.category, a.name, a.action, a.severity, a.sid, a.attackType, a.source,
                                            a.destination}),
                  c.fields);
        // The prefix is added whatever the action holds, so an empty action gives the key "L2_".
        EXPECT_EQ(a.actionKey, "L2_" + a.action);
        EXPECT_EQ(a.direction, c.direction);
    }
}

// A message's text sits between the last '=' and the last ']'; either missing or out of order
// leaves what the cut can hold.
TEST(RouterLineTest, MessageTextIsCutBetweenTheLastEqualsAndTheLastBracket) {
    struct Case {
        // In "[c=MSG][m=a=b]" the last '=' stands before b, so "a=" is lost from the text. In
        // "[c=MSG][m=no end" the last ']' closes the MSG tag, ahead of the last '=', so nothing is
        // left. Without any '=' the text starts at the beginning of the line.
        std::string line, text;
    } cases[] = {
        {"[c=MSG][m=call us]", "call us"},
        {"[c=MSG][m=a=b]", "b"},
        {"[c=MSG][m=x]tail", "x"},
        {"[c=MSG][m=no end", ""},
        {"[c=MSG][m=x]=after", ""},
        {"no equals]", "no equals"},
        {"", ""},
        {"=]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(LastEqualsValue(c.line), c.text);
    }
}

// A time code too short for its hour, minute and second has no time to compare: the line is
// not current, whatever the date part says.
TEST(RouterLineTest, ShortTimeCodeIsNeverCurrent) {
    test::FakeClock clock;
    clock.SetLocal({2009, 5, 14, 7, 41, 48});
    const RouterValues router;
    const std::string full = TimeCode(clock.ToLocal(clock.NowUnix()));
    // The whole code comes first as the control; the cuts to 11, 6 and no characters must then all
    // be Stale.
    for (const std::string& code : {full, full.substr(0, 11), full.substr(0, 6), std::string()}) {
        SCOPED_TRACE(code);
        TokenCipher cipher;
        cipher.Begin(router.tokenKey, router.tokenIv);
        // The token is made from the shortened code itself, followed by the router's suffix. The
        // signature thus holds for each length, and only the clock verdict can tell the lines
        // apart.
        const std::string token = TokenOfBlock(cipher.EncryptText(code + router.tokenSuffix).data());
        SyslogDatagram d;
        d.message = "[Alert][p=" + code + "][t=" + token + "][c=MSG][m=hello]";
        d.sourceAddress = "10.0.0.1";
        TimeCheckSettings timeCheck;
        timeCheck.m_enabled = true;
        // The cipher that just made the token is passed on to the reader, so reading must also
        // work with one that has already encrypted.
        const RouterLine line = ReadRouterLine(d, router, timeCheck, clock, cipher);
        ASSERT_EQ(line.signature, LineSignature::Signed);
        EXPECT_EQ(line.clock, code == full ? ClockVerdict::Current : ClockVerdict::Stale);
    }
}
