// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeBody.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "text/TextCut.h"
#include "notify/NoticeWords.h"

namespace torvane {

namespace {

// One run of words of a sentence: plain, or drawn heavier (where the pop-up draws it so).
struct Run {
    // Append copies this into the piece's emphasis.
    bool heavy = false;
    // Picks the run's words. A plain function pointer lets captureless lambdas and Sender stand in
    // constexpr tables.
    std::string (*text)(const NoticeWords&) = nullptr;
};

// Ignores its argument; it takes one only to fit Run::text beside the lambdas.
std::string Sender(const NoticeWords&) {
    return kSenderText;
}

// The sentences, subject first: the sender's name starts the sentence of what it did.
constexpr Run kLeadRuns[] = {
    {false, [](const NoticeWords& w) { return w.lead; }},
    {true, [](const NoticeWords& w) { return w.name; }},
};
constexpr Run kActionRuns[] = {
    {true, Sender},
    {false, [](const NoticeWords& w) { return w.has; }},
    {true, [](const NoticeWords& w) { return w.action; }},
    {false, [](const NoticeWords& w) { return w.attack; }},
};
constexpr Run kSeverityRuns[] = {
    {false, [](const NoticeWords& w) { return w.severityLabel; }},
    {true, [](const NoticeWords& w) { return w.severity; }},
};
constexpr Run kCountRuns[] = {
    {false, [](const NoticeWords& w) { return w.countLabel; }},
    {true, [](const NoticeWords& w) { return w.count; }},
};
constexpr Run kAdviceRuns[] = {
    {false, [](const NoticeWords& w) { return w.advice; }},
};
constexpr Run kBlockRuns[] = {
    {true, Sender},
    {false, [](const NoticeWords& w) { return w.blockLine; }},
};
constexpr Run kLockRuns[] = {
    {false, [](const NoticeWords& w) { return w.lockLabel; }},
    {true, [](const NoticeWords& w) { return w.seconds; }},
    {false, [](const NoticeWords& w) { return w.ofTotal; }},
};
constexpr Run kMessageRuns[] = {
    {false, [](const NoticeWords& w) { return w.message; }},
};
// Empty, and so no line, for a lone alert.
constexpr Run kIncidentRuns[] = {
    {true, [](const NoticeWords& w) { return w.incident; }},
};
constexpr Run kTallyRuns[] = {
    {false, [](const NoticeWords& w) { return w.tally; }},
};

// Each topic's lines; an empty span is no line.
struct BodyLayoutRow {
    NoticeTopic topic;
    // Five is the longest layout. A shorter row leaves its last spans empty, and LinesOf skips
    // those.
    std::span<const Run> lines[5];
};
using BodyLayouts = BodyLayoutRow[kNoticeTopicCount];
// As the pop-up reads them.
constexpr BodyLayouts kBodyLayouts = {
    {NoticeTopic::Message, {kMessageRuns}},
    {NoticeTopic::Attack, {kLeadRuns, kActionRuns, kSeverityRuns, kCountRuns, kIncidentRuns}},
    {NoticeTopic::Infection, {kLeadRuns, kActionRuns, kSeverityRuns, kAdviceRuns, kIncidentRuns}},
    {NoticeTopic::Block, {kBlockRuns, kAdviceRuns, kLockRuns}},
    {NoticeTopic::Summary, {kTallyRuns}},
    {NoticeTopic::CatchUp, {kTallyRuns}},
};
// A notification daemon may show only the summary and three lines (mako shows four): what
// changes from one notice to the next comes first, the severity next.
constexpr BodyLayouts kBubbleLayouts = {
    {NoticeTopic::Message, {kMessageRuns}},
    {NoticeTopic::Attack, {kIncidentRuns, kCountRuns, kSeverityRuns, kLeadRuns, kActionRuns}},
    {NoticeTopic::Infection, {kIncidentRuns, kSeverityRuns, kLeadRuns, kActionRuns, kAdviceRuns}},
    {NoticeTopic::Block, {kLockRuns, kBlockRuns, kAdviceRuns}},
    {NoticeTopic::Summary, {kTallyRuns}},
    {NoticeTopic::CatchUp, {kTallyRuns}},
};
// Rows are picked by casting the topic to an index, so a row out of place would give one topic the
// sentences of another. This stops the build instead.
static_assert(OneRowPerTopic(kBodyLayouts) && OneRowPerTopic(kBubbleLayouts),
              "sentences for each topic, in the enum's order");

// "1" and "/300" are one number: no blank before a closing mark.
bool JoinsWithoutBlank(const std::string& next) {
    // The test for empty must come first, since front() on an empty string is undefined.
    return !next.empty() && std::string_view("/.,:;)").find(next.front()) != std::string_view::npos;
}

// Adds one run to the line. Words that are blank after trimming add neither a piece nor a
// separator, so a missing value leaves no double blank. The separator is a plain piece of its own
// and is never drawn heavy: "for", "1", "/300" become "for", " ", "1", "/300", which read "for
// 1/300".
void Append(BodyLine& line, const std::string& words, bool emphasis) {
    std::string trimmed(Trim(words, " "));
    if (trimmed.empty()) return;
    if (!line.empty() && !JoinsWithoutBlank(trimmed)) line.push_back({" ", false});
    line.push_back({std::move(trimmed), emphasis});
}

// Turns one layout row into lines by asking each run for its words. Both the pop-up and the bubble
// order come through here, so they differ only in the table row they pass.
std::vector<BodyLine> LinesOf(const BodyLayoutRow& layout, const NoticeWords& words) {
    std::vector<BodyLine> lines;
    for (const std::span<const Run> runs : layout.lines) {
        if (runs.empty()) continue;
        BodyLine line;
        for (const Run& run : runs)
            Append(line, run.text(words), run.heavy);
        // Only the incident line vanishes when it has no words; any other line is kept even if
        // empty. The incident line is known by the address of its table, so a layout must use
        // kIncidentRuns itself and not a copy of it.
        if (!line.empty() || runs.data() != kIncidentRuns) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

std::vector<BodyLine> NoticeBodyLines(const Notice& notice, const LanguageTable& language) {
    return NoticeBodyLines(notice, WordsOf(notice, language));
}

// The topic must be one of the enum's values, as it indexes the table unchecked.
std::vector<BodyLine> NoticeBodyLines(const Notice& notice, const NoticeWords& words) {
    return LinesOf(kBodyLayouts[static_cast<int>(notice.topic)], words);
}

std::string NoticeBodyText(const Notice& notice, const LanguageTable& language) {
    return NoticeBodyText(notice, WordsOf(notice, language));
}

std::string NoticeBodyText(const Notice& notice, const NoticeWords& words) {
    std::string text;
    for (const BodyLine& line : NoticeBodyLines(notice, words)) {
        // The break goes before a line and only once there is text, so the result has no leading
        // break. An empty line further down still gets its break and shows as a blank line.
        if (!text.empty()) text += '\n';
        for (const BodyPiece& piece : line)
            text += piece.text;
    }
    return text;
}

std::string NoticeTitle(const Notice& notice, const LanguageTable& language) {
    return WordsOf(notice, language).title;
}

// A lone attack has no incident words, so its bubble starts with the count line; a grouped one
// starts with the incident line.
std::vector<BodyLine> NoticeBubbleLines(const Notice& notice, const LanguageTable& language) {
    return LinesOf(kBubbleLayouts[static_cast<int>(notice.topic)], WordsOf(notice, language));
}

std::string NoticeBubbleSummary(const Notice& notice, const LanguageTable& language) {
    return WordsOf(notice, language).summary;
}

}  // namespace torvane
