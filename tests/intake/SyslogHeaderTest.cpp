// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intake/SyslogHeader.h"

using namespace torvane;
using namespace std::string_literals;

namespace {
// Feeds raw datagram text to the two parsers of the intake: DecodeSyslogHeader, which splits a
// line into priority, time, host tag and message, and ParseRelayPrefix, which reads the sender a
// relay put in front. Both take a byte pointer and a length, so U only views the string's own
// bytes, and the string must outlive the call. Tables pair each text with its exact fields or with
// the refusal it must get.
const unsigned char* U(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
}  // namespace

TEST(SyslogHeader, DecodesPriTimeTagAndMessage) {
    struct Case {
        // A std::string, so that size() counts embedded zero bytes; the row with \0\0 needs the s
        // suffix, or its text would end at the first of them.
        std::string text;
        // The number between the angle brackets is facility times 8 plus severity: 134 = 16 * 8 +
        // 6 and 13 = 1 * 8 + 5. Empty brackets count as 0.
        int facility, severity;
        // In the rows with two or more colons the split fits the second one as anchor: the first
        // blank behind it ends the time, the next ends the tag. In "syslog: May 14 07:41:48 gw: m"
        // that is the colon after 07, so "syslog:" stays in the time.
        const char* routerTime;
        const char* hostTag;
        // Tabs, DEL and stray high bytes vanish without a blank in their place. One literal is
        // broken before "c" because C++ would otherwise read that letter as a further digit of
        // \xC8.
        const char* message;
    } cases[] = {
        {"<134>May 14 07:41:48 gateway: hello", 16, 6, "May 14 07:41:48", "gateway", "hello"},
        {"<13>May 14 07:41:48 host x", 1, 5, "May 14 07:41:48", "host", "x"},
        {"<>May 14 07:41:48 host x", 0, 0, "May 14 07:41:48", "host", "x"},
        {"<134>May 14 07:41:48 gw: a\tb\x7F\xFF\xC8"
         "c",
         16, 6, "May 14 07:41:48", "gw", "abc"},
        // Whole UTF-8 characters stay; a cut-off one, an overlong form, a surrogate and a C1
        // control go.
        {"<134>May 14 07:41:48 gw: Caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80|\xE4\xB8|\xC0\xAF|\xED\xA0\x80|\xC2\x85",
         16, 6, "May 14 07:41:48", "gw", "Caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80||||"},
        {"<134>syslog: May 14 07:41:48 gw: m", 16, 6, "syslog: May 14 07:41:48", "gw", "m"},
        {"<134>Dec 15 03:56:42 myhost gateway: text", 16, 6, "Dec 15 03:56:42", "myhost", "gateway: text"},
        {"<134>May 14 07:41:48 gw:    \0\0 lead"s, 16, 6, "May 14 07:41:48", "gw", "lead"},
        // One colon: it is the anchor. None: the '>' is.
        {"<134>t0 a:b c d", 16, 6, "t0 a:b", "c", "d"},
        {"<134>x y z", 16, 6, "x", "y", "z"},
        // Fewer than two blanks behind the anchor: bounds fall at the end of the text.
        {"<134>May 14 07:41:48 gw", 16, 6, "May 14 07:41:48", "gw", ""},
        {"<134>May 14 07:41:48", 16, 6, "May 14 07:41:48", "", ""},
        // A later '<' before the first '>' replaces the earlier one.
        {"<9<134>May 14 07:41:48 gw m", 16, 6, "May 14 07:41:48", "gw", "m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SyslogDatagram d;
        ASSERT_TRUE(DecodeSyslogHeader(U(c.text), c.text.size(), d));
        EXPECT_EQ(d.facility, c.facility);
        EXPECT_EQ(d.syslogSeverity, c.severity);
        EXPECT_EQ(d.routerTime, c.routerTime);
        EXPECT_EQ(d.hostTag, c.hostTag);
        EXPECT_EQ(d.message, c.message);
    }
}

TEST(SyslogHeader, DropsDirectionAndLineControlsFromTimeAndMessage) {
    struct Case {
        const char* name;
        const char* character;
        // The dropped rows include both ends of the runs U+200E to U+200F, U+2028 to U+202E and
        // U+2066 to U+2069. The kept rows lie close outside them, so a range drawn too wide shows
        // up here.
        bool kept;
    } cases[] = {
        {"U+200E left-to-right mark", "\xE2\x80\x8E", false},
        {"U+200F right-to-left mark", "\xE2\x80\x8F", false},
        {"U+2028 line separator", "\xE2\x80\xA8", false},
        {"U+2029 paragraph separator", "\xE2\x80\xA9", false},
        {"U+202A left-to-right embedding", "\xE2\x80\xAA", false},
        {"U+202E right-to-left override", "\xE2\x80\xAE", false},
        {"U+2066 left-to-right isolate", "\xE2\x81\xA6", false},
        {"U+2069 pop directional isolate", "\xE2\x81\xA9", false},
        // Their neighbours are ordinary text.
        {"U+200D zero width joiner", "\xE2\x80\x8D", true},
        {"U+2010 hyphen", "\xE2\x80\x90", true},
        {"U+2027 hyphenation point", "\xE2\x80\xA7", true},
        {"U+202F narrow no-break space", "\xE2\x80\xAF", true},
        {"U+2065", "\xE2\x81\xA5", true},
        {"U+2070 superscript zero", "\xE2\x81\xB0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string x = c.character;
        // The character goes into the time, into the middle of a word and to the very end, so one
        // row covers both fields and a cut at the end of the text.
        const std::string text = "<134>May" + x + "14 07:41:48 gw: Nim" + x + "da" + x;
        SyslogDatagram d;
        ASSERT_TRUE(DecodeSyslogHeader(U(text), text.size(), d));
        // A dropped character leaves no gap: "May" and "14" close up to "May14".
        EXPECT_EQ(d.routerTime, c.kept ? "May" + x + "14 07:41:48" : "May14 07:41:48");
        EXPECT_EQ(d.message, c.kept ? "Nim" + x + "da" + x : "Nimda");
    }
}

TEST(SyslogHeader, FailsWithoutAnglePair) {
    // Both brackets must be there and in order: ">134<" has the pair but no '>' behind its '<'.
    for (const std::string text : {"", "no pri here", "<134 no close", ">134< reversed", "134>only close"}) {
        SCOPED_TRACE(text);
        SyslogDatagram d;
        EXPECT_FALSE(DecodeSyslogHeader(U(text), text.size(), d));
    }
}

TEST(SyslogHeader, LongPriDigitRunsAreSafeAndDeterministic) {
    // Weights wrap modulo 2^32, so digits beyond the 32nd weigh nothing.
    const std::string digits(5000, '9');
    SyslogDatagram a, b;
    const std::string text = "<" + digits + ">May 14 07:41:48 gw m";
    ASSERT_TRUE(DecodeSyslogHeader(U(text), text.size(), a));
    // 10 to the 32nd is a multiple of 2 to the 32nd, so from the 33rd digit from the right on, the
    // weight is 0 modulo 2^32. Thus 32 nines must give the same priority as 5000.
    const std::string shorter = "<" + std::string(32, '9') + ">May 14 07:41:48 gw m";
    ASSERT_TRUE(DecodeSyslogHeader(U(shorter), shorter.size(), b));
    EXPECT_EQ(a.facility, b.facility);
    EXPECT_EQ(a.syslogSeverity, b.syslogSeverity);
    // Non-digits count by their code, as they always did: ':' is '0' + 10.
    const std::string odd = "<1:>x y z";
    ASSERT_TRUE(DecodeSyslogHeader(U(odd), odd.size(), a));
    // "1:" counts as 1 * 10 + 10 = 20, which is facility 2. The datagram still held the result of
    // the long run, so the decoder must also overwrite an old facility.
    EXPECT_EQ(a.facility, 20 >> 3);
}

TEST(RelayPrefix, TakesTheFirstSenderFromAWellFormedPrefix) {
    struct Case {
        std::string text;
        const char* address;
        // Both ends of the range, 0 and 65535, are accepted, and so are a blank and a plus sign
        // before the digits.
        int port;
    } cases[] = {
        {"[RIP=10.1.1.1 RPORT=514]<134>x", "10.1.1.1", 514},
        {"[RIP=192.168.1.1 RPORT=0]<1>", "192.168.1.1", 0},
        {"[RIP=255.255.255.255 RPORT=65535]<1>", "255.255.255.255", 65535},
        {"[RIP=1.2.3.4 RPORT= +80]<1>", "1.2.3.4", 80},
        {"[RIP=127.000.000.001 RPORT=514]<1>", "127.0.0.1", 514},  // read as the address it names
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RelaySource r;
        ASSERT_EQ(ParseRelayPrefix(U(c.text), c.text.size(), r), RelayResult::Relayed);
        EXPECT_EQ(r.address, c.address);
        EXPECT_EQ(r.port, c.port);
        // textStart is the index just behind the ']', where the syslog text begins: 24 in the
        // first row, whose prefix is 24 characters long.
        EXPECT_EQ(c.text[r.textStart], '<');
    }
}

TEST(RelayPrefix, DropsEveryBrokenForm) {
    // One character more than the longest value allowed, which is 51.
    const std::string longValue(52, '1');
    for (const std::string& text : std::vector<std::string>{
             "[RIP=10.1.1.1RPORT=514]<1>",             // no blank
             "[RIP10.1.1.1 RPORT=514]<1>",             // missing '='
             "[RIP=10.1.1.1 RPORT514]<1>",             // missing second '='
             "[RIP=10.1.1.1 RPORT=5=14]<1>",           // a third '='
             "[RIP= RPORT=514]<1>",                    // empty address
             "[RIP=10.1.1 RPORT=514]<1>",              // not a dotted IPv4
             "[RIP=10.1.1.256 RPORT=514]<1>",          // octet out of range
             "[RIP=host.example RPORT=514]<1>",        // a name
             "[RIP=10.1.1.1 RPORT=65536]<1>",          // port too large
             "[RIP=10.1.1.1 RPORT=-1]<1>",             // negative port
             "[RIP=10.1.1.1 RPORT=]<1>",               // no digits
             "[RIP=10.1.1.1 RPORT=80x]<1>",            // trailing junk
             "[RIP=10.1.1.1  RPORT=80]<1>",            // two blanks
             "[RIP=10.1.1.1 RPORT=514 <134>no close",  // no ']'
             "[RIP=" + longValue + " RPORT=1]<1>",     // value over 51 characters
             "[RIX=10.1.1.1 RPORT=514]<1>",
         }) {
        SCOPED_TRACE(text);
        RelaySource r;
        // Malformed is kept apart from None: a text that opens with a bracket but breaks the form,
        // even by a single letter as in "[RIX=", does not count as a line without a prefix.
        EXPECT_EQ(ParseRelayPrefix(U(text), text.size(), r), RelayResult::Malformed);
    }
    RelaySource r;
    const std::string plain = "<134>May 14 07:41:48 gw m";
    // A text that starts with its priority has no prefix at all, which is an ordinary result and
    // no error.
    EXPECT_EQ(ParseRelayPrefix(U(plain), plain.size(), r), RelayResult::None);
}
