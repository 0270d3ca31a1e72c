// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/PopupText.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "decoding/TextCut.h"

namespace torvane {

namespace {

const PopupRect kTitleBox{25, 7, 200, 25};
// NOLINTBEGIN(readability-identifier-naming)
const PopupRect R30{7, 30, 230, 155};
const PopupRect R45{7, 45, 230, 155};
const PopupRect R60{7, 60, 230, 155};
const PopupRect R75{7, 75, 230, 155};
const PopupRect R95{7, 95, 230, 155};
const PopupRect R130{7, 130, 230, 155};
// NOLINTEND(readability-identifier-naming)

std::string Blanks(std::size_t k) {
    return std::string(k, ' ');
}

// Blanks less some: none when the count would not be positive.
std::string Blanks(std::size_t k, std::size_t less) {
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

// The text of pieces [from, to), marks too unless left out.
std::string Span(const NoticeSentence& sentence, std::size_t from, std::size_t to, bool marks = true) {
    std::string text;
    for (std::size_t i = from; i < std::min(to, sentence.size()); ++i)
        if (marks || sentence[i].role != PieceRole::Mark) text += sentence[i].text;
    return text;
}

// The index of the sentence's value, or its size when it has none.
std::size_t ValueAt(const NoticeSentence& sentence) {
    const auto value = std::find_if(sentence.begin(), sentence.end(),
                                    [](const NoticePiece& piece) { return piece.role == PieceRole::Value; });
    return static_cast<std::size_t>(value - sentence.begin());
}

const NoticeSentence& SentenceAt(const Notice& notice, std::size_t index) {
    static const NoticeSentence kNone;
    return index < notice.sentences.size() ? notice.sentences[index] : kNone;
}

const std::string& FirstText(const NoticeSentence& sentence) {
    static const std::string kNone;
    return sentence.empty() ? kNone : sentence.front().text;
}

using Add = std::function<void(std::string, PopupFont, PopupRect)>;

// The name line, the sender, the action line, the severity line and the count or advice line.
void AttackPieces(const Notice& notice, const Add& add) {
    const NoticeSentence& name = SentenceAt(notice, 0);
    const std::size_t n = ValueAt(name);
    const std::string lead = Span(name, 0, n, false);
    add(lead, PopupFont::F16, R30);
    add(Blanks(Columns(lead) + kNameIndentBlanks) + WithoutBrackets(Span(name, n, n + 1)), PopupFont::F14, R30);
    add(kSenderText, PopupFont::F14, R60);

    const NoticeSentence& action = SentenceAt(notice, 1);
    const std::size_t a = ValueAt(action);
    const std::string verb = Span(action, 0, a, false);
    const std::size_t open = Columns(verb), close = Columns(Span(action, 0, a + 1));
    add(verb, PopupFont::F16, R75);
    add(Blanks(open + 2) + Span(action, a, a + 1), PopupFont::F14, R75);
    add(Blanks(open + 2) + Blanks(close + 8) + Span(action, a + 1, action.size(), false), PopupFont::F16, R75);

    const NoticeSentence& severity = SentenceAt(notice, 2);
    const std::string& label = FirstText(severity);
    add(label, PopupFont::F16, R95);
    add(Blanks(Columns(label) + 8) + Span(severity, 1, severity.size()), PopupFont::F14, R95);

    const NoticeSentence& last = SentenceAt(notice, 3);
    if (ValueAt(last) < last.size()) {
        const std::string& countLabel = FirstText(last);
        add(countLabel, PopupFont::F12, R130);
        add(Blanks(Columns(countLabel) + 4) + Span(last, 1, last.size()), PopupFont::F14, R130);
    } else {
        add(Span(last, 0, last.size()), PopupFont::F12, R130);
    }
}

// The sender and what it did, the advice and the lock line with its count.
void BlockPieces(const Notice& notice, const Add& add) {
    add(kSenderText, PopupFont::F14, R30);
    add(Span(SentenceAt(notice, 0), 0, SIZE_MAX), PopupFont::F16, R45);
    add(Span(SentenceAt(notice, 1), 0, SIZE_MAX), PopupFont::F16, R95);
    const NoticeSentence& lock = SentenceAt(notice, 2);
    const std::size_t c = ValueAt(lock);
    const std::string& label = FirstText(lock);
    add(label, PopupFont::F16, R130);
    const std::string count = Blanks(2 * Columns(label), 2) + Span(lock, c, c + 1);
    add(count, PopupFont::F14, R130);
    add(Blanks(2 * Columns(count), 10) + Span(lock, c + 1, lock.size()), PopupFont::F16, R130);
}

}  // namespace

std::vector<TextPiece> BuildPopupPieces(const Notice& notice) {
    std::vector<TextPiece> pieces;
    const Add add = [&pieces](std::string piece, PopupFont font, PopupRect rect) {
        pieces.push_back({std::move(piece), font, rect});
    };
    switch (notice.layout) {
        case NoticeLayout::Message:
            // The message alone: no title, no sender.
            add(Span(SentenceAt(notice, 0), 0, SIZE_MAX, false), PopupFont::F16, R30);
            return pieces;
        case NoticeLayout::Attack:
            AttackPieces(notice, add);
            break;
        case NoticeLayout::Block:
            BlockPieces(notice, add);
            break;
    }
    add(notice.title, PopupFont::F15, kTitleBox);
    return pieces;
}

}  // namespace torvane
