// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeWords.h"

#include "text/TextCut.h"

namespace torvane {

namespace {

// A summary counts its span's seconds, at least one.
std::string SpanSeconds(const std::optional<NoticeSpan>& span) {
    // A missing span counts as 0, so it reads as "1", as does a span that starts and ends in the
    // same second. From 100 to 110 reads as "10".
    const std::int64_t seconds = span ? span->toUnix - span->fromUnix : 0;
    return std::to_string(seconds < 1 ? 1 : seconds);
}

// A summary's text gets the total as %1, the seconds as %2 and the parts as %3. Every other topic
// gets the parts alone as %1, and WordsOf calls this only for summaries and catch-ups.
std::string TallySentence(const Notice& notice, const LanguageTable& language) {
    const std::string parts = TallyParts(notice.tally, language);
    if (notice.topic == NoticeTopic::Summary)
        return FillIn(language.GetText("Tally_Burst"),
                      {std::to_string(notice.tally.Total()), SpanSeconds(notice.opens), parts});
    return FillIn(language.GetText("Tally_Away"), {parts});
}

std::string TitleOf(const Notice& notice, const LanguageTable& language) {
    switch (notice.topic) {
        case NoticeTopic::Message:
            return std::string();
        case NoticeTopic::Summary:
            return language.GetText("Title_Summary");
        case NoticeTopic::CatchUp:
            return language.GetText("Title_CatchUp");
        // Topics without a case of their own build the key from the notice's category, so each
        // such category needs its own "Title_" text in the language table.
        default:
            return language.GetText("Title_" + notice.category);
    }
}

}  // namespace

// The joining text goes in only when a part has already been written, so skipped parts leave no
// stray joiner. With 19 attacks, 0 blocks and 1 message, the plural attack text is filled with 19,
// then come the joiner and the singular message text, which takes no number. If no count is
// positive the result is empty.
std::string TallyParts(const NoticeTally& tally, const LanguageTable& language) {
    struct Part {
        int count;
        const char* one;
        const char* many;
    };
    const Part parts[] = {{tally.attacks, "Tally_Attack", "Tally_Attacks"},
                          {tally.blocks, "Tally_Block", "Tally_Blocks"},
                          {tally.messages, "Tally_Message", "Tally_Messages"}};
    std::string out;
    for (const Part& part : parts) {
        if (part.count <= 0) continue;
        if (!out.empty()) out += language.GetText("Tally_Join");
        out += part.count == 1 ? language.GetText(part.one)
                               : FillIn(language.GetText(part.many), {std::to_string(part.count)});
    }
    return out;
}

// Fills most words whatever the topic, leaving each view to pick what it needs. Only the incident,
// the tally and the summary depend on what kind of notice it is.
NoticeWords WordsOf(const Notice& notice, const LanguageTable& language) {
    const auto text = [&language](const std::string& key) { return language.GetText(key); };
    NoticeWords w;
    w.title = TitleOf(notice, language);
    // Only an infection gets the other lead; all remaining topics share one, even those whose
    // views may not use it.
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
    // A first alert has a count of 1 and leaves the incident text empty, so the repeat count
    // appears from the second alert on.
    if (notice.incident && notice.incident->count > 1)
        w.incident =
            FillIn(text("Incident_Times"), {std::to_string(notice.incident->count), notice.incident->sinceClock});
    // These two topics reuse the title as their summary, so the title must be set before this
    // point.
    if (notice.topic == NoticeTopic::Summary || notice.topic == NoticeTopic::CatchUp) {
        w.tally = TallySentence(notice, language);
        w.summary = w.title;
    } else if (notice.topic == NoticeTopic::Block)
        w.summary = FillIn(text("Bubble_Block"), {w.seconds, std::to_string(kBlockSeconds)});
    else if (notice.topic == NoticeTopic::Message)
        w.summary = text("Bubble_Message");
    else
        // A name the router left empty leaves no blank in front.
        w.summary = Trim(FillIn(text("Bubble_Threat"), {notice.name, w.action, w.severity}), " ");
    return w;
}

// Builds the result in a new string and scans only the template, so inserted values are never
// searched for marks.
std::string FillIn(const std::string& text, std::initializer_list<std::string> values) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The digit after '%' becomes a zero-based index: with two values, "%2" gives 1 and is
        // replaced, while "%3" gives 2 and stays as written. Only one digit is read, so "%12" is
        // the first value followed by "2".
        const auto index = at + 1 < text.size() ? static_cast<std::size_t>(text[at + 1] - '1') : values.size();
        if (text[at] != '%' || index >= values.size()) {
            out += text[at];
            continue;
        }
        out += *(values.begin() + index);
        // Steps over the digit as well; otherwise it would be copied after the value.
        ++at;
    }
    return out;
}

}  // namespace torvane
