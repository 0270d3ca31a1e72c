// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeBody.h"

#include <string_view>

#include "decoding/TextCut.h"
#include "notify/PopupText.h"

namespace torvane {

namespace {

std::string Trimmed(const std::string& s) {
    return std::string(Trim(s, " "));
}

// "1" and "/300" are one number: no blank before a closing mark.
bool JoinsWithoutBlank(const std::string& next) {
    return !next.empty() && std::string_view("/.,:;)").find(next.front()) != std::string_view::npos;
}

void Append(BodyLine& line, const std::string& words, bool emphasis) {
    std::string trimmed = Trimmed(words);
    if (trimmed.empty()) return;
    if (!line.empty() && !JoinsWithoutBlank(trimmed)) line.push_back({" ", false});
    line.push_back({std::move(trimmed), emphasis});
}

// The words of a sentence: runs of the table's words, and the values between them.
BodyLine Sentence(const NoticeSentence& sentence, bool fromSender) {
    BodyLine line;
    if (fromSender) Append(line, kSenderText, true);
    std::string words;
    for (const NoticePiece& piece : sentence) {
        if (piece.role == PieceRole::Words) {
            words += piece.text;
            continue;
        }
        Append(line, words, false);
        words.clear();
        if (piece.role == PieceRole::Value) Append(line, piece.text, true);
    }
    Append(line, words, false);
    return line;
}

}  // namespace

std::vector<BodyLine> NoticeBodyLines(const Notice& notice) {
    // The pop-up draws the sender above the action of an attack and before a block's sentence.
    const std::size_t senderAt = notice.layout == NoticeLayout::Attack  ? 1
                                 : notice.layout == NoticeLayout::Block ? 0
                                                                        : notice.sentences.size();
    std::vector<BodyLine> lines;
    for (std::size_t i = 0; i < notice.sentences.size(); ++i)
        lines.push_back(Sentence(notice.sentences[i], i == senderAt));
    return lines;
}

std::string NoticeBodyText(const Notice& notice) {
    std::string text;
    for (const BodyLine& line : NoticeBodyLines(notice)) {
        if (!text.empty()) text += '\n';
        for (const BodyPiece& piece : line)
            text += piece.text;
    }
    return text;
}

}  // namespace torvane
