// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeBody.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "text/TextCut.h"
#include "notify/NoticeWords.h"

namespace torvane {

namespace {

// One run of words of a sentence: plain, drawn heavier (where the pop-up draws it so), or
// the end of a line.
enum class RunKind { Plain, Heavy, LineEnd };
struct Run {
    RunKind kind;
    std::string (*text)(const NoticeWords&) = nullptr;
};

std::string Sender(const NoticeWords&) {
    return kSenderText;
}

constexpr Run kEnd{RunKind::LineEnd};

// Each topic's sentences, subject first: the sender's name starts the sentence of what it did.
constexpr Run kAttackRuns[] = {
    {RunKind::Plain, [](const NoticeWords& w) { return w.lead; }},
    {RunKind::Heavy, [](const NoticeWords& w) { return w.name; }},
    kEnd,
    {RunKind::Heavy, Sender},
    {RunKind::Plain, [](const NoticeWords& w) { return w.has; }},
    {RunKind::Heavy, [](const NoticeWords& w) { return w.action; }},
    {RunKind::Plain, [](const NoticeWords& w) { return w.attack; }},
    kEnd,
    {RunKind::Plain, [](const NoticeWords& w) { return w.severityLabel; }},
    {RunKind::Heavy, [](const NoticeWords& w) { return w.severity; }},
    kEnd,
};
constexpr Run kCountRuns[] = {
    {RunKind::Plain, [](const NoticeWords& w) { return w.countLabel; }},
    {RunKind::Heavy, [](const NoticeWords& w) { return w.count; }},
};
constexpr Run kAdviceRuns[] = {
    {RunKind::Plain, [](const NoticeWords& w) { return w.advice; }},
};
constexpr Run kBlockRuns[] = {
    {RunKind::Heavy, Sender},
    {RunKind::Plain, [](const NoticeWords& w) { return w.blockLine; }},
    kEnd,
    {RunKind::Plain, [](const NoticeWords& w) { return w.advice; }},
    kEnd,
    {RunKind::Plain, [](const NoticeWords& w) { return w.lockLabel; }},
    {RunKind::Heavy, [](const NoticeWords& w) { return w.seconds; }},
    {RunKind::Plain, [](const NoticeWords& w) { return w.ofTotal; }},
};
constexpr Run kMessageRuns[] = {
    {RunKind::Plain, [](const NoticeWords& w) { return w.message; }},
};

struct BodyLayoutRow {
    NoticeTopic topic;
    std::span<const Run> parts[2];
};
constexpr BodyLayoutRow kBodyLayouts[] = {
    {NoticeTopic::Message, {kMessageRuns}},
    {NoticeTopic::Attack, {kAttackRuns, kCountRuns}},
    {NoticeTopic::Infection, {kAttackRuns, kAdviceRuns}},
    {NoticeTopic::Block, {kBlockRuns}},
};
static_assert(OneRowPerTopic(kBodyLayouts), "sentences for each topic, in the enum's order");

// "1" and "/300" are one number: no blank before a closing mark.
bool JoinsWithoutBlank(const std::string& next) {
    return !next.empty() && std::string_view("/.,:;)").find(next.front()) != std::string_view::npos;
}

void Append(BodyLine& line, const std::string& words, bool emphasis) {
    std::string trimmed(Trim(words, " "));
    if (trimmed.empty()) return;
    if (!line.empty() && !JoinsWithoutBlank(trimmed)) line.push_back({" ", false});
    line.push_back({std::move(trimmed), emphasis});
}

}  // namespace

std::vector<BodyLine> NoticeBodyLines(const Notice& notice, const LanguageTable& language) {
    return NoticeBodyLines(notice, WordsOf(notice, language));
}

std::vector<BodyLine> NoticeBodyLines(const Notice& notice, const NoticeWords& words) {
    std::vector<BodyLine> lines(1);
    for (const std::span<const Run> part : kBodyLayouts[static_cast<int>(notice.topic)].parts)
        for (const Run& run : part) {
            if (run.kind == RunKind::LineEnd)
                lines.emplace_back();
            else
                Append(lines.back(), run.text(words), run.kind == RunKind::Heavy);
        }
    return lines;
}

std::string NoticeBodyText(const Notice& notice, const LanguageTable& language) {
    return NoticeBodyText(notice, WordsOf(notice, language));
}

std::string NoticeBodyText(const Notice& notice, const NoticeWords& words) {
    std::string text;
    for (const BodyLine& line : NoticeBodyLines(notice, words)) {
        if (!text.empty()) text += '\n';
        for (const BodyPiece& piece : line)
            text += piece.text;
    }
    return text;
}

std::string NoticeTitle(const Notice& notice, const LanguageTable& language) {
    return WordsOf(notice, language).title;
}

}  // namespace torvane
