// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "notify/ComposedNotice.h"
#include "notify/NoticeBody.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Lines joined with "\n", emphasis between asterisks.
std::string Rendered(const std::vector<BodyLine>& lines) {
    // A line of a plain piece "by " and an emphasized piece "X" gives by *X*, so an expected
    // string checks the wording and where the emphasis starts and ends. The newline is added only
    // once there is text, so an empty first line leaves no blank line.
    std::string out;
    for (const BodyLine& line : lines) {
        if (!out.empty()) out += '\n';
        for (const BodyPiece& piece : line)
            out += piece.emphasis ? "*" + piece.text + "*" : piece.text;
    }
    return out;
}

}  // namespace

TEST(NoticeBody, SaysWhatThePopupShowsAsSentences) {
    // The expected totals depend on these objects: each "W2L" attack made through one of them
    // shows a total one higher than the last, and the two count separately. Fresh objects in each
    // test start again at 1.
    ComposedNotice english, chinese(Language::Chinese);
    struct Case {
        const char* name;
        Notice notice;
        // Held by reference, so english and chinese are declared before the table and outlive it.
        const LanguageTable& language;
        // The whole body, compared exactly. The quotation marks and the full stop after a threat's
        // name belong to the emphasized piece. English rows spell out the wording; the Chinese row
        // takes most of its text from the language table, so it mainly checks the order of the
        // parts and the emphasis. The message row expects outer blanks to be trimmed, while the
        // blanks inside a threat's name stay.
        std::string body;
    } cases[] = {
        {"attack from outside", english.Attack("W2L", "Nimda.A"), english.language,
         "The host has been attacked by *\"Nimda.A\".*\n*Torvane ZeravPro Router* has *blocked* the attack.\n"
         "AI Attack Severity: *High*\nTotal number of threats detected: *1*"},
        {"possible infection, a name with brackets and blanks", english.Attack("L2W", " W32 [tcp/80] ", "L", "Pass"),
         english.language,
         "The host may be infected by *\" W32 [tcp/80] \".*\n*Torvane ZeravPro Router* has *passed* the attack.\n"
         "AI Attack Severity: *Low*\nPlease contact your system administrator for further help."},
        {"block count-down", english.Block(7), english.language,
         "*Torvane ZeravPro Router* detects your host may be under attack by threat(s) and has terminated the "
         "network connection temporarily.\nPlease contact your system administrator for further help.\n"
         "Locked Time: *7*/300 (Sec)"},
        {"administrator's message", english.Message("  Call the help desk: [room 4/2] "), english.language,
         "Call the help desk: [room 4/2]"},
        {"Chinese attack", chinese.Attack("W2L", "木马"), chinese.language,
         chinese.language.GetText("L1_W2L") + " *\"木马\".*\n*Torvane ZeravPro Router* " +
             chinese.language.GetText("L2_Has") + " *" + chinese.language.GetText("L2_Block") + "* " +
             chinese.language.GetText("L2_Attack") + "\n" + chinese.language.GetText("L3_Severity") + " *" +
             chinese.language.GetText("L3_SeverityH") + "*\n" + chinese.language.GetText("L3_W2L") + " *1*"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since every row fails at the same source line.
        // EXPECT_EQ lets the remaining rows run after a mismatch.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rendered(NoticeBodyLines(c.notice, c.language)), c.body);
    }
}

// A desktop notification: the summary says what happened; the first lines hold what changes
// and the severity, as a daemon that shows the summary and three lines leaves them.
// An attack's notice as the flow counts it: the twelfth alike alert since 14:02.
Notice Counted(Notice notice) {
    // The expected text "12 times since 14:02" comes from count and sinceClock; sinceUnix is 0
    // here and does not show. The parameter is a copy, so the caller's notice is unchanged. This
    // count is separate from the total of threats, which the same row expects to be 4.
    notice.incident = NoticeIncident{.id = 4, .count = 12, .sinceUnix = 0, .sinceClock = "14:02"};
    return notice;
}
// Builds a notice that stands for many alerts. The span from 1000 to 1010 gives the "10 s" in the
// summary rows; the catch-up rows have the same span but expect no duration. The alert total is
// the sum of the tally: 19 attacks and 4 blocks make 23, and 1 attack and 1 message make 2. A kind
// with a count of zero is left out of the text.
Notice Tallied(NoticeTopic topic, NoticeTally tally) {
    Notice notice;
    notice.kind = NoticeKind::Alert;
    notice.topic = topic;
    notice.tally = tally;
    notice.opens = NoticeSpan{1000, 1010};
    return notice;
}

// Unlike the full body, which opens with the sentence about the attack, the bubble is expected to
// put the incident count, the total and the severity first.
TEST(NoticeBody, BubbleSummaryAndFirstLinesHoldTheKeyFacts) {
    // The order of the rows matters. The english "W2L" rows expect totals 1, 2, 3 and then 4 for
    // the incident, while the "L2W" row between them shows no total and does not advance it. A new
    // "W2L" row put among them shifts the numbers expected after it.
    ComposedNotice english, chinese(Language::Chinese);
    struct Case {
        const char* name;
        Notice notice;
        const LanguageTable& language;
        // Compared in full. With an empty threat name the summary is expected to begin at
        // "blocked", with no blank left in front.
        std::string summary;
        std::string firstLines;  // the body's first two lines
    } cases[] = {
        {"attack", english.Attack("W2L", "Slammer.Worm"), english.language, "Slammer.Worm blocked (High)",
         "Total number of threats detected: *1*\nAI Attack Severity: *High*"},
        {"infection passed", english.Attack("L2W", "W32", "L", "Pass"), english.language, "W32 passed (Low)",
         "AI Attack Severity: *Low*\nThe host may be infected by *\"W32\".*"},
        // The name comes from the network: a "%2" in it is not filled in.
        {"a name holding a fill-in mark", english.Attack("W2L", "x%2%1%"), english.language, "x%2%1% blocked (High)",
         "Total number of threats detected: *2*\nAI Attack Severity: *High*"},
        {"an empty name", english.Attack("W2L", ""), english.language, "blocked (High)",
         "Total number of threats detected: *3*\nAI Attack Severity: *High*"},
        {"block", english.Block(7), english.language, "Network access blocked, 7/300 s",
         "Locked Time: *7*/300 (Sec)\n*Torvane ZeravPro Router* detects your host may be under attack by threat(s) "
         "and has terminated the network connection temporarily."},
        {"message", english.Message("Call the help desk"), english.language, "Message from the router",
         "Call the help desk"},
        {"Chinese attack", chinese.Attack("W2L", "木马"), chinese.language, "木马 已封禁 (高)",
         chinese.language.GetText("L3_W2L") + " *1*\n" + chinese.language.GetText("L3_Severity") + " *高*"},
        {"Chinese block", chinese.Block(2), chinese.language, "网络访问封禁, 2/300 秒",
         chinese.language.GetText("L3_BLK") + " *2*/300 (秒)\n*Torvane ZeravPro Router* " +
             chinese.language.GetText("L1_BLK")},
        // How many alike alerts, since when, comes first.
        {"incident", Counted(english.Attack("W2L", "Slammer")), english.language, "Slammer blocked (High)",
         "*12 times since 14:02*\nTotal number of threats detected: *4*"},
        {"Chinese incident", Counted(chinese.Attack("L2W", "木马")), chinese.language, "木马 已封禁 (高)",
         "*自 14:02 起 12 次*\n" + chinese.language.GetText("L3_Severity") + " *高*"},
        {"summary", Tallied(NoticeTopic::Summary, {.attacks = 19, .blocks = 4}), english.language,
         "Many Alerts at Once", "23 alerts in 10 s: 19 attacks, 4 blocks"},
        {"Chinese summary", Tallied(NoticeTopic::Summary, {.attacks = 1, .blocks = 0, .messages = 1}), chinese.language,
         "大量警告", "10 秒内 2 条警告: 1 次攻击，1 条消息"},
        {"catch-up", Tallied(NoticeTopic::CatchUp, {.attacks = 12, .blocks = 1}), english.language,
         "While You Were Away", "While you were away: 12 attacks, 1 block"},
        {"Chinese catch-up", Tallied(NoticeTopic::CatchUp, {.attacks = 12, .blocks = 1}), chinese.language, "离开期间",
         "离开期间: 12 次攻击，1 次封禁"},
    };
    // The notices were all built while the table was filled, so their totals are settled before
    // this loop starts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoticeBubbleSummary(c.notice, c.language), c.summary);
        const std::vector<BodyLine> lines = NoticeBubbleLines(c.notice, c.language);
        // Only two lines are compared, so wording further down can change without failing here. A
        // message may have just one line, and the minimum keeps the end iterator inside the
        // vector. The type is spelled out because the literal 2 is an int and std::ssize returns a
        // wider signed type, which std::min would not accept together.
        EXPECT_EQ(Rendered({lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(2, std::ssize(lines))}),
                  c.firstLines);
    }
}
