// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/PopupText.h"

#include <algorithm>
#include <span>

#include "text/TextCut.h"

namespace torvane {

namespace {

constexpr PopupRect kTitleBox{25, 7, 200, 25};
constexpr PopupRect kRect30{7, 30, 230, 155};
constexpr PopupRect kRect45{7, 45, 230, 155};
constexpr PopupRect kRect60{7, 60, 230, 155};
constexpr PopupRect kRect75{7, 75, 230, 155};
constexpr PopupRect kRect95{7, 95, 230, 155};
constexpr PopupRect kRect112{7, 112, 230, 155};
constexpr PopupRect kRect130{7, 130, 230, 155};

std::string Blanks(std::size_t k) {
    return std::string(k, ' ');
}

// Blanks less some: none when the count would not be positive.
std::string Blanks(std::size_t k, std::size_t less) {
    // The comparison comes before the subtraction because the counts are unsigned: 3 less 10 would
    // wrap to a huge number.
    return k > less ? Blanks(k - less) : std::string();
}

// The columns of a text as the skin's layouts count them: one for an ASCII character, two
// for any other (the double-byte width of the Chinese table's characters).
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharacterAt(text, i);
        columns += length > 1 ? 2 : 1;
        i += length > 1 ? length : 1;
    }
    return columns;
}

std::string WithoutBrackets(std::string s) {
    std::erase_if(s, [](char c) { return c == '[' || c == ']'; });
    return s;
}

// The lead with the blank the name is pushed right of, and the verb the action follows.
std::string Lead(const NoticeWords& w) {
    return w.lead + " ";
}
std::string Verb(const NoticeWords& w) {
    return w.has + " ";
}
// The block's seconds, pushed right of its label.
std::string Seconds(const NoticeWords& w) {
    return Blanks(2 * Columns(w.lockLabel), 2) + w.seconds;
}

// One piece the pop-up draws: its font (F14 and F15 are the heavier ones), its rectangle and
// its text, led by the blanks that push it right of the pieces before it on its line. The
// blanks count columns of the words as the skin's layouts were drawn for them, a bracket
// before the action included.
struct PieceRow {
    PopupFont font;
    PopupRect rect;
    std::string (*text)(const NoticeWords&);
};

std::string Title(const NoticeWords& w) {
    return w.title;
}

// What an attack and an infection share: the name line, the sender, the action line and the
// severity line.
constexpr PieceRow kAlertRows[] = {
    {PopupFont::F16, kRect30, Lead},
    {PopupFont::F14, kRect30,
     [](const NoticeWords& w) { return Blanks(Columns(Lead(w)) + kNameIndentBlanks) + WithoutBrackets(w.name); }},
    {PopupFont::F14, kRect60, [](const NoticeWords&) { return std::string(kSenderText); }},
    {PopupFont::F16, kRect75, Verb},
    {PopupFont::F14, kRect75, [](const NoticeWords& w) { return Blanks(Columns(Verb(w)) + 2) + w.action; }},
    {PopupFont::F16, kRect75,
     [](const NoticeWords& w) {
         const std::size_t open = Columns(Verb(w)), close = open + 1 + Columns(w.action);
         return Blanks(open + 2) + Blanks(close + 8) + " " + w.attack;
     }},
    {PopupFont::F16, kRect95, [](const NoticeWords& w) { return w.severityLabel; }},
    {PopupFont::F14, kRect95,
     [](const NoticeWords& w) { return Blanks(Columns(w.severityLabel) + 8) + " " + w.severity; }},
};
// An attack ends with the threat count, an infection with advice.
constexpr PieceRow kCountRows[] = {
    {PopupFont::F12, kRect130, [](const NoticeWords& w) { return w.countLabel; }},
    {PopupFont::F14, kRect130, [](const NoticeWords& w) { return Blanks(Columns(w.countLabel) + 4) + " " + w.count; }},
};
constexpr PieceRow kAdviceRows[] = {
    {PopupFont::F12, kRect130, [](const NoticeWords& w) { return w.advice; }},
};
// The sender and what it did, the advice and the lock line with its count.
constexpr PieceRow kBlockRows[] = {
    {PopupFont::F14, kRect30, [](const NoticeWords&) { return std::string(kSenderText); }},
    {PopupFont::F16, kRect45, [](const NoticeWords& w) { return w.blockLine; }},
    {PopupFont::F16, kRect95, [](const NoticeWords& w) { return w.advice; }},
    {PopupFont::F16, kRect130, [](const NoticeWords& w) { return w.lockLabel; }},
    {PopupFont::F14, kRect130, Seconds},
    {PopupFont::F16, kRect130, [](const NoticeWords& w) { return Blanks(2 * Columns(Seconds(w)), 10) + w.ofTotal; }},
};
// The message alone: no title, no sender.
constexpr PieceRow kMessageRows[] = {
    {PopupFont::F16, kRect30, [](const NoticeWords& w) { return w.message; }},
};
// Between the severity and the last line: how many alike alerts, since when.
constexpr PieceRow kIncidentRows[] = {
    {PopupFont::F12, kRect112, [](const NoticeWords& w) { return w.incident; }},
};
constexpr PieceRow kTallyRows[] = {
    {PopupFont::F16, kRect30, [](const NoticeWords& w) { return w.tally; }},
};
constexpr PieceRow kTitleRows[] = {
    {PopupFont::F15, kTitleBox, Title},
};

// The pieces of each topic, in drawing order.
struct PopupLayoutRow {
    NoticeTopic topic;
    std::span<const PieceRow> parts[3];
};
constexpr PopupLayoutRow kPopupLayouts[] = {
    {NoticeTopic::Message, {kMessageRows}},
    {NoticeTopic::Attack, {kAlertRows, kCountRows, kTitleRows}},
    {NoticeTopic::Infection, {kAlertRows, kAdviceRows, kTitleRows}},
    {NoticeTopic::Block, {kBlockRows, kTitleRows}},
    {NoticeTopic::Summary, {kTallyRows, kTitleRows}},
    {NoticeTopic::CatchUp, {kTallyRows, kTitleRows}},
};
static_assert(OneRowPerTopic(kPopupLayouts), "a pop-up layout for each topic, in the enum's order");

}  // namespace

std::vector<TextPiece> BuildPopupPieces(const Notice& notice, const LanguageTable& language) {
    const NoticeWords words = WordsOf(notice, language);
    std::vector<TextPiece> pieces;
    for (const std::span<const PieceRow> part : kPopupLayouts[static_cast<int>(notice.topic)].parts)
        for (const PieceRow& row : part)
            pieces.push_back({row.text(words), row.font, row.rect});
    if (!words.incident.empty())
        for (const PieceRow& row : kIncidentRows)
            pieces.push_back({row.text(words), row.font, row.rect});
    return pieces;
}

}  // namespace torvane
