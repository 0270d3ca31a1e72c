// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeWords.h"

namespace torvane {

NoticeWords WordsOf(const Notice& notice, const LanguageTable& language) {
    const auto L = [&language](const std::string& key) { return language.GetText(key); };
    NoticeWords w;
    if (notice.topic != NoticeTopic::Message) w.title = L("Title_" + notice.category);
    w.lead = L(notice.topic == NoticeTopic::Infection ? "L1_L2W" : "L1_W2L");
    w.name = "\"" + notice.name + "\".";
    w.has = L("L2_Has");
    w.action = L("L2_" + notice.action);
    w.attack = L("L2_Attack");
    w.severityLabel = L("L3_Severity");
    w.severity = L("L3_Severity" + notice.severity);
    w.countLabel = L("L3_W2L");
    w.count = std::to_string(notice.threatCount);
    w.advice = L("L3_L2W");
    w.blockLine = L("L1_BLK");
    w.lockLabel = L("L3_BLK");
    w.seconds = std::to_string(notice.blockSeconds);
    w.ofTotal = "/" + std::to_string(kBlockSeconds) + " (" + L("L3_Sec") + ")";
    w.message = notice.message;
    return w;
}

}  // namespace torvane
