// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "lang/LanguageTable.h"
#include "fakes/FakeSystem.h"

using namespace torvane;
using namespace std::string_literals;

namespace {

// Checks the language table from its line grammar and lookup up to the two built-in files and the
// locale rule that picks between them. The grammar and lookup tests build a table from a few lines
// and compare its entries or texts; the built-in files are checked for equal keys, encoding and
// fixed texts. The Chinese data is GBK while the texts handed out are UTF-8, so this conversion
// with iconv makes both the GBK input and the expected UTF-8.
std::string Converted(const char* to, const char* from, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    // Twice the input plus 4 bytes is enough both ways: a two-byte GBK character usually becomes
    // three bytes of UTF-8, and ASCII stays one byte.
    std::string in = text, out(text.size() * 2 + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // outLeft is the room iconv did not use. Two Chinese characters are 6 bytes in UTF-8, so 16
    // are reserved; their GBK form takes 4, 12 are left over, and the text keeps 4.
    out.resize(out.size() - outLeft);
    return out;
}

std::string Gbk(const std::string& utf8) {
    return Converted("GBK", "UTF-8", utf8);
}

std::string Utf8Of(const std::string& gbk) {
    return Converted("UTF-8", "GBK", gbk);
}

// Entries have the form Key[Value] with the separator already removed, so what stands before the
// first '[' is the key.
std::vector<std::string> Keys(const LanguageTable& t) {
    std::vector<std::string> keys;
    for (const auto& e : t.Entries())
        keys.push_back(e.substr(0, e.find('[')));
    return keys;
}

}  // namespace

// The expected entries show what the loader keeps of each input, in the form Key[Value]; an empty
// list means that the line is dropped.
TEST(LanguageGrammar, AcceptsExactlyTheLinesTheLoaderKnows) {
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> entries;
    } cases[] = {
        {"tab separated", "Key\t\t[Value]\r\n", {"Key[Value]"}},
        {"leading blanks and control bytes skipped", " \t\x01Key [v]\r\n", {"Key[v]"}},
        {"key directly followed by [", "Key[Value]\r\n", {}},
        {"one-character key", "K\t[v]\r\n", {}},
        {"comment with ; and a blank", "; note [x]\r\n", {}},
        {"comment word longer than ; is a key", ";Note\t[x]\r\n", {";Note[x]"}},
        {"[ without ] after it", "Key\t[open\r\n", {}},
        {"] only before [", "Key\t]x[\r\n", {}},
        {"value runs to the last ]", "Key\t[a]b]tail\r\n", {"Key[a]b]"}},
        {"empty value", "Key\t[]\r\n", {"Key[]"}},
        {"blank line and no key", "\r\n\t\r\n", {}},
        {"last line without CR LF", "A1\t[x]\r\nB2\t[yz]", {"A1[x]", "B2[yz]"}},
        {"lone LF is not a line end", "A1\t[x]\nB2\t[y]\r\n", {"A1[x]\nB2\t[y]"}},
        {"high bytes separate the key", "Key\xA1[v]\r\n", {"Key[v]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageTable t(Language::English, c.data);
        EXPECT_EQ(t.Entries(), c.entries);
    }
}

// "Key", the tab and '[' take 5 bytes and the text 600, so the ']' is byte 606. The cut leaves a
// value without an end and the key is not stored, while the following line is still read.
TEST(LanguageGrammar, LinesAreCutAt499Bytes) {
    const std::string longLine = "Key\t[" + std::string(600, 'x') + "]\r\nNext\t[ok]\r\n";
    LanguageTable t(Language::English, longLine);
    EXPECT_EQ(t.GetText("Key"), "####") << "the ']' lies beyond the 499th byte";
    EXPECT_EQ(t.GetText("Next"), "ok");
}

// A value is stored up to its last ']' but returned up to its first, so Part reads as "a". Of two
// keys that differ only in case, the earlier one wins. "####" stands for an unknown key, which
// keeps it apart from a known key with an empty value.
TEST(LanguageLookup, FindsKeysWithoutCaseAndCutsAtTheFirstBracket) {
    LanguageTable t(Language::English, "Dup\t[first]\r\nDUP\t[second]\r\nPart\t[a]b]\r\nEmpty\t[]\r\n");
    EXPECT_EQ(t.GetText("dup"), "first");
    EXPECT_EQ(t.GetText("Part"), "a");
    EXPECT_EQ(t.GetText("Empty"), "");
    EXPECT_EQ(t.GetText("Dup "), "####");
    EXPECT_EQ(t.GetText("Null_IP"), "####");
}

// The defaults replace the text of a key that exists with an empty value. An unknown key yields
// "####", which is not empty, so "x" and "y" go unused.
TEST(LanguageLookup, ShowMessageFallsBackOnlyForEmptyValues) {
    LanguageTable t(Language::English, "Warn_Title\t[Warning]\r\nPort_Msg\t[In use]\r\nEmptyT\t[]\r\nEmptyM\t[]\r\n");
    test::RecordingMessageBox box;
    t.ShowMessage(box, "Warn_Title", "Port_Msg", "Warn_Title", "");
    t.ShowMessage(box, "EmptyT", "EmptyM", "Default title", "Default text");
    t.ShowMessage(box, "Missing", "Missing", "x", "y");
    ASSERT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(box.shown[0].title, "Warning");
    EXPECT_EQ(box.shown[0].text, "In use");
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(box.shown[1].title, "Default title");
    EXPECT_EQ(box.shown[1].text, "Default text");
    EXPECT_EQ(box.shown[1].icon, MessageIcon::Error);
    EXPECT_EQ(box.shown[2].title, "####");
    EXPECT_EQ(box.shown[2].text, "####");
}

// The keys are compared by position, so a new key has to go to the same place in both files. The
// fixed indexes fail when one is inserted ahead of them.
TEST(BuiltInLanguageFiles, HoldTheSameKeysInTheSameOrder) {
    const LanguageTable english(Language::English), chinese(Language::Chinese);
    EXPECT_EQ(english.GetLanguage(), Language::English);
    EXPECT_EQ(chinese.GetLanguage(), Language::Chinese);
    const auto keys = Keys(english);
    EXPECT_EQ(keys, Keys(chinese));
    // The 59 first keys, then the keys added later, appended behind them.
    ASSERT_EQ(keys.size(), 195u);
    EXPECT_EQ(keys.front(), "Language");
    // Indexes count from 0: keys[58] is the 59th key, keys[59] the first appended one, and 195 -
    // 59 = 136 keys are appended.
    EXPECT_EQ(keys[58], "Fail_to_readfile");
    EXPECT_EQ(keys[59], "Port_Denied_Msg");
    EXPECT_EQ(keys[63], "Settings_Read_Msg");
    EXPECT_EQ(keys[65], "Port_Headless_Msg");
    EXPECT_EQ(keys.back(), "Cmd_Why_Escape");
}

TEST(BuiltInLanguageFiles, AreCrLfFilesInTheirEncodings) {
    for (Language id : {Language::English, Language::Chinese}) {
        SCOPED_TRACE(id == Language::Chinese ? "Chinese" : "English");
        const std::string_view data = BuiltInLanguageFile(id);
        ASSERT_FALSE(data.empty());
        // 0xEF starts the UTF-8 byte-order mark. Where char is signed, that byte would read as -17
        // without the cast and the check could not fail.
        EXPECT_NE(static_cast<unsigned char>(data[0]), 0xEF) << "no byte-order mark";
        EXPECT_TRUE(data.ends_with("; End of language file\r\n"));
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (data[i] == '\n') {
                // Testing i > 0 first keeps data[i - 1] inside the file when it starts with a line
                // feed.
                ASSERT_TRUE(i > 0 && data[i - 1] == '\r') << "bare LF at " << i;
            }
        }
        // Only the English file can be held to ASCII; GBK characters use bytes from 0x81 upward.
        if (id == Language::English) {
            for (char c : data) {
                ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "the English file is ASCII";
            }
        }
    }
}

TEST(BuiltInLanguageFiles, CarryTheTextsTheNoticesUse) {
    const LanguageTable english(Language::English), chinese(Language::Chinese);
    EXPECT_EQ(english.GetText("Main_Window_Title"), "ZeravPro Alert Notice Setting");
    EXPECT_EQ(chinese.GetText("Main_Window_Title"), "ZeravPro Alert Notice Setting");
    // The blank at the front belongs to the text, so values must not be trimmed.
    EXPECT_EQ(english.GetText("L1_BLK").front(), ' ');
    EXPECT_EQ(english.GetText("About1"), "Torvane Alert 1.1.0");
    EXPECT_EQ(english.GetText("L2_Destroy"), "destroyed");
    // The file's GBK handed out as UTF-8.
    EXPECT_EQ(chinese.GetText("BTN_Cancel"), "取消");
    EXPECT_EQ(chinese.GetText("Port_Msg"), "UDP端口已用，请改用其他端口.");
    EXPECT_EQ(chinese.GetText("L3_SeverityH"), "高");
    EXPECT_EQ(chinese.GetText("STR_Interval"), english.GetText("STR_Interval"));
}

// The reader cuts in the file's encoding and hands out UTF-8: a GBK trail byte that is a
// bracket (0x5D in "\x81\x5D") neither ends the value nor survives as a bracket.
TEST(LanguageTable, ChineseFileIsReadAsGbkAndHandedOutAsUtf8) {
    const std::string bracketTrail = "\x81\x5D";
    // KB holds the pair 0x81 0x5D and then "x". A search byte by byte would take 0x5D for the ']',
    // end the value after 0x81 and lose the "x".
    const LanguageTable t(Language::Chinese, "KA [" + Gbk("取消") + "]\r\nKB [" + bracketTrail + "x]\r\n");
    EXPECT_EQ(t.GetText("KA"), "取消");
    EXPECT_EQ(t.GetText("KB"), Utf8Of(bracketTrail) + "x");
    EXPECT_EQ(LanguageTable(Language::English, "KA [plain]\r\n").GetText("KA"), "plain");
}

// LC_ALL goes before LC_MESSAGES and that before LANG; the first one that is set and not empty
// decides. An en_US in LC_ALL therefore beats two zh_CN values, while an empty LC_ALL passes the
// choice on. The name has to be zh_CN, alone or followed by an encoding or a modifier, so zh and
// zh_CNX give English.
TEST(LanguageSelection, OnlyChineseOfThePrcSelectsTheChineseFile) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        Language language;
    } cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
        {nullptr, nullptr, "zh_CN.GBK", Language::Chinese},
        {nullptr, nullptr, "zh_CN", Language::Chinese},
        {nullptr, nullptr, "zh_CN@pinyin", Language::Chinese},
        {nullptr, nullptr, "zh_TW.UTF-8", Language::English},
        {nullptr, nullptr, "zh_HK.UTF-8", Language::English},
        {nullptr, nullptr, "zh_SG.UTF-8", Language::English},
        {nullptr, nullptr, "zh", Language::English},
        {nullptr, nullptr, "zh_CNX.UTF-8", Language::English},
        {nullptr, nullptr, "de_DE.UTF-8", Language::English},
        {nullptr, nullptr, "C", Language::English},
        {nullptr, nullptr, nullptr, Language::English},
        {"en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", Language::English},
        {"", "zh_CN.UTF-8", "en_US.UTF-8", Language::Chinese},
        {nullptr, "", "zh_CN.UTF-8", Language::Chinese},
    };
    for (const auto& c : cases) {
        // std::string cannot be built from a null pointer, so an unset variable is shown as "-" in
        // the trace.
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + "/" + (c.lcMessages ? c.lcMessages : "-") + "/" +
                     (c.lang ? c.lang : "-"));
        EXPECT_EQ(LanguageForLocale(c.lcAll, c.lcMessages, c.lang), c.language);
    }
}
