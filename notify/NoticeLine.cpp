// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NoticeLine.h"

#include <cstdio>

namespace torvane {

namespace {

// The length of the well-formed UTF-8 character at text[i] (1 for ASCII), or 0.
std::size_t CharacterAt(const std::string& text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = i + 2; k < i + length; ++k)
        if (at(k) < 0x80 || at(k) > 0xBF) return 0;
    return length;
}

// Appends text with each ASCII byte through escape (which appends it, escaped or not) and
// each invalid byte as U+FFFD.
template <typename Escape>
void AppendEscaped(std::string& out, const std::string& text, Escape escape) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterAt(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else if (length == 1) {
            escape(out, text[i]);
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
}

std::string Hex(const char* format, unsigned char byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, byte);
    return buffer;
}

void TextField(std::string& out, const std::string& field) {
    AppendEscaped(out, field, [](std::string& o, char c) {
        switch (c) {
            case '\\':
                o += "\\\\";
                return;
            case '|':
                o += "\\|";
                return;
            case '\n':
                o += "\\n";
                return;
            case '\r':
                o += "\\r";
                return;
            case '\t':
                o += "\\t";
                return;
            default:
                break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            o += Hex("\\x%02X", byte);
        else
            o += c;
    });
}

void JsonString(std::string& out, const std::string& value) {
    out += '"';
    AppendEscaped(out, value, [](std::string& o, char c) {
        switch (c) {
            case '"':
                o += "\\\"";
                return;
            case '\\':
                o += "\\\\";
                return;
            case '\n':
                o += "\\n";
                return;
            case '\r':
                o += "\\r";
                return;
            case '\t':
                o += "\\t";
                return;
            default:
                break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            o += Hex("\\u%04x", byte);
        else
            o += c;
    });
    out += '"';
}

}  // namespace

const char* NoticeKindName(int kind) {
    return kind == 2 ? "alert" : kind == 3 ? "block" : "message";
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
        JsonString(out, name);
        out += ':';
        JsonString(out, value);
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
