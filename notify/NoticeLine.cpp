// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeLine.h"

#include <cstdio>

#include "decoding/TextCut.h"
#include "lang/TableEncoding.h"

namespace torvane {

namespace {

// Appends text with its backslashes, quote (the field separator '|', or JSON's '"'), line
// ends, tabs and other control characters escaped; each byte that is not UTF-8 becomes
// U+FFFD. controlFormat prints the remaining control bytes.
void AppendEscaped(std::string& out, const std::string& text, char quote, const char* controlFormat) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharacterAt(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        const char c = text[i++];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == quote) {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, controlFormat, byte);
            out += buffer;
        } else {
            out += c;
        }
    }
}

void TextField(std::string& out, const std::string& field) {
    AppendEscaped(out, field, '|', "\\x%02X");
}

}  // namespace

NoticeLineFields LineFieldsOf(const Notice& notice, int resourceId) {
    NoticeLineFields fields;
    fields.kind = notice.kind;
    fields.title = TableTextToUtf8(notice.title, resourceId);
    fields.text = TableTextToUtf8(notice.Text("\n"), resourceId);
    fields.router = notice.router;
    fields.count = notice.threatCount;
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
    const std::string* fields[] = {&f.time, nullptr, &f.router, &f.source, &f.destination, &f.title, &f.text};
    bool first = true;
    for (const std::string* field : fields) {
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
    out += ",\"count\":" + std::to_string(f.count) + "}";
    return out;
}

}  // namespace torvane
