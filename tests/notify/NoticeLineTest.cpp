// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/NoticeLine.h"

namespace torvane {
namespace {

// Splits a text line at each " | " that is not escaped and undoes the escapes.
std::vector<std::string> SplitTextLine(const std::string& line) {
    // The vector starts with one empty field, so a line without a separator still gives one field,
    // and n separators give n + 1.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash takes the next character with it, so an escaped character never reaches the
        // separator check. A backslash at the very end has nothing to take and is kept as it is.
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            if (next == 'n')
                fields.back() += '\n';
            else if (next == 'r')
                fields.back() += '\r';
            else if (next == 't')
                fields.back() += '\t';
            else if (next == 'x' && i + 2 < line.size()) {
                // Here i stands on the x, and the condition above has made sure that both hex
                // digits lie inside the line: \x01 reads "01" in base 16 and gives the byte 1.
                fields.back() += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else
                fields.back() += next;
        } else if (line.compare(i, 3, " | ") == 0) {
            fields.emplace_back();
            // Two steps here and the loop's own ++i make up the three characters of the separator.
            i += 2;
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

NoticeLineFields Alert(const std::string& name, const std::string& text) {
    NoticeLineFields f;
    f.time = "2026-12-15T14:45:01+01:00";
    f.kind = NoticeKind::Alert;
    f.title = "AI/AV Alert Notice";
    f.text = text;
    f.router = "192.0.2.1";
    f.source = "203.0.113.5:4444";
    f.destination = "192.168.1.10:445";
    f.name = name;
    f.action = "Block";
    f.severity = "H";
    f.count = 3;
    return f;
}

// No text in any field can add, shift or cut a field, and every character comes back.
TEST(NoticeLine, TextLineKeepsSevenFieldsWhateverTheTexts) {
    const std::string texts[] = {
        "plain",
        "a | b",
        "| | |",
        "ends with \\",
        "quote \" and 'single'",
        "two\nlines\r\n",
        "Café 中文 😀",
        "tab\tand \x01 control",
        "\\| escaped already",
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        // Each sample goes in twice, as the name and inside the text beside quotes and a newline.
        const std::string line = NoticeTextLine(Alert(t, "The host has been attacked by [\"" + t + "\".]\nhas"));
        EXPECT_EQ(line.find('\n'), std::string::npos);
        const auto fields = SplitTextLine(line);
        // The checks below index up to 6, so a wrong count has to stop the test here.
        ASSERT_EQ(fields.size(), 7u) << line;
        EXPECT_EQ(fields[0], "2026-12-15T14:45:01+01:00");
        EXPECT_EQ(fields[1], "alert");
        EXPECT_EQ(fields[2], "192.0.2.1");
        EXPECT_EQ(fields[3], "203.0.113.5:4444");
        EXPECT_EQ(fields[4], "192.168.1.10:445");
        EXPECT_EQ(fields[6], "The host has been attacked by [\"" + t + "\".]\nhas");
    }
}

// A lead byte without its continuation (\xC3 before a blank) and \xFF, which UTF-8 never uses,
// each turn into U+FFFD, the bytes EF BF BD.
TEST(NoticeLine, JsonEscapesAndReplacesInvalidBytes) {
    struct Case {
        const char* name;
        const char* json;
    } cases[] = {
        {"a | b", "\"a | b\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"line\nbreak\r\t\x01", "\"line\\nbreak\\r\\t\\u0001\""},
        {"Café 中文", "\"Café 中文\""},
        {"cut \xC3 and \xFF", "\"cut \xEF\xBF\xBD and \xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = NoticeJsonLine(Alert(c.name, "x"));
        // The key before the value and the comma after it pin both ends of the escaped string.
        EXPECT_NE(line.find(std::string("\"name\":") + c.json + ","), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    // One whole line is compared, which fixes the order of the keys and the count as a bare
    // number.
    EXPECT_EQ(NoticeJsonLine(Alert("n", "t")),
              "{\"time\":\"2026-12-15T14:45:01+01:00\",\"kind\":\"alert\",\"title\":\"AI/AV Alert Notice\","
              "\"text\":\"t\",\"router\":\"192.0.2.1\",\"source\":\"203.0.113.5:4444\","
              "\"destination\":\"192.168.1.10:445\",\"name\":\"n\",\"action\":\"Block\",\"severity\":\"H\","
              "\"count\":3}");
}

}  // namespace
}  // namespace torvane
