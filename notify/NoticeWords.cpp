// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeWords.h"

#include "text/TextCut.h"

namespace torvane {

NoticeWords WordsOf(const Notice& notice, const LanguageTable& language) {
    const auto text = [&language](const std::string& key) { return language.GetText(key); };
    NoticeWords w;
    if (notice.topic != NoticeTopic::Message) w.title = text("Title_" + notice.category);
    w.lead = text(notice.topic == NoticeTopic::Infection ? "L1_L2W" : "L1_W2L");
    w.name = "\"" + notice.name + "\".";
    w.has = text("L2_Has");
    w.action = text("L2_" + notice.action);
    w.attack = text("L2_Attack");
    w.severityLabel = text("L3_Severity");
    w.severity = text("L3_Severity" + notice.severity);
    w.countLabel = text("L3_W2L");
    w.count = std::to_string(notice.threatCount);
    w.advice = text("L3_L2W");
    w.blockLine = text("L1_BLK");
    w.lockLabel = text("L3_BLK");
    w.seconds = std::to_string(notice.blockSeconds);
    w.ofTotal = "/" + std::to_string(kBlockSeconds) + " (" + text("L3_Sec") + ")";
    w.message = notice.message;
    if (notice.topic == NoticeTopic::Block)
        w.summary = FillIn(text("Bubble_Block"), {w.seconds, std::to_string(kBlockSeconds)});
    else if (notice.topic == NoticeTopic::Message)
        w.summary = text("Bubble_Message");
    else
        // A name the router left empty leaves no blank in front.
        w.summary = Trim(FillIn(text("Bubble_Threat"), {notice.name, w.action, w.severity}), " ");
    return w;
}

std::string FillIn(const std::string& text, std::initializer_list<std::string> values) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto index = at + 1 < text.size() ? static_cast<std::size_t>(text[at + 1] - '1') : values.size();
        if (text[at] != '%' || index >= values.size()) {
            out += text[at];
            continue;
        }
        out += *(values.begin() + index);
        ++at;
    }
    return out;
}

}  // namespace torvane
