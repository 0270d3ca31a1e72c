// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeLine.h"

#include <cstdio>

#include "text/TextCut.h"
#include "notify/NoticeBody.h"

namespace torvane {

namespace {

void TextField(std::string& out, const std::string& field) {
    out += EscapedText(field, '|', "\\x%02X");
}

}  // namespace

// Fills everything but the time, which stays empty for the caller to set. Title and text come from
// the same set of words, so both are in one language.
NoticeLineFields LineFieldsOf(const Notice& notice, const LanguageTable& language) {
    NoticeLineFields fields;
    fields.kind = notice.kind;
    // One lookup of the words for both: every headless line is made here.
    const NoticeWords words = WordsOf(notice, language);
    fields.title = words.title;
    fields.text = NoticeBodyText(notice, words);
    fields.router = notice.router;
    fields.count = notice.threatCount;
    // A notice without an alert leaves these five fields empty. The line formats still write them,
    // as empty values.
    if (const auto& alert = notice.alert) {
        fields.source = alert->source;
        fields.destination = alert->destination;
        fields.name = alert->name;
        fields.action = alert->action;
        fields.severity = alert->severity;
    }
    return fields;
}

std::string NoticeTextLine(const NoticeLineFields& f) {
    std::string out;
    // The order here is the column order of the line. The null pointer holds the second place for
    // the kind, which is an enum and has no string to point to.
    const std::string* fields[] = {&f.time, nullptr, &f.router, &f.source, &f.destination, &f.title, &f.text};
    bool first = true;
    for (const std::string* field : fields) {
        // The separator is written even when a field is empty, so a missing source doesn't shift
        // the later columns to the left.
        if (!first) out += " | ";
        first = false;
        if (field == nullptr)
            out += NoticeKindName(f.kind);
        else
            TextField(out, *field);
    }
    return out;
}

std::string NoticeJsonLine(const NoticeLineFields& f) {
    std::string out = "{";
    const auto member = [&out](const char* name, const std::string& value) {
        // Before the first member the text is just the opening brace, one character long, so a
        // size above 1 means a comma is due.
        if (out.size() > 1) out += ',';
        out += JsonString(name) + ':' + JsonString(value);
    };
    member("time", f.time);
    member("kind", NoticeKindName(f.kind));
    member("title", f.title);
    member("text", f.text);
    member("router", f.router);
    member("source", f.source);
    member("destination", f.destination);
    member("name", f.name);
    member("action", f.action);
    member("severity", f.severity);
    // The count bypasses the helper because it is a JSON number without quotes. Its comma needs no
    // test, since other members always precede it.
    out += ",\"count\":" + std::to_string(f.count) + "}";
    return out;
}

}  // namespace torvane
