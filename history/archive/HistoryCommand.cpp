// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/HistoryCommand.h"

#include <cstdio>
#include <string_view>

namespace torvane {

std::optional<std::int64_t> ParseHistoryTime(const std::string& text, const IClock& clock) {
    if (text.size() >= 2 && text.size() <= 10 && text.find_first_not_of("0123456789") == text.size() - 1) {
        const std::int64_t n = std::stoll(text.substr(0, text.size() - 1));
        const char unit = text.back();
        const std::int64_t seconds = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
        if (seconds == 0) return std::nullopt;
        return clock.NowUnix() - n * seconds;
    }
    CivilTime t;
    char sep = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &consumed) != 3 || consumed != 10)
        return std::nullopt;
    if (text.size() > 10) {
        sep = text[10];
        if (sep != ' ' && sep != 'T') return std::nullopt;
        int end = 0;
        const std::string rest = text.substr(11);
        if (std::sscanf(rest.c_str(), "%2d:%2d%n", &t.hour, &t.minute, &end) != 2 || end != 5) return std::nullopt;
        if (rest.size() > 5) {
            int end2 = 0;
            if (std::sscanf(rest.c_str() + 5, ":%2d%n", &t.second, &end2) != 1 ||
                5 + end2 != static_cast<int>(rest.size()))
                return std::nullopt;
        }
    }
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60 ||
        t.hour < 0 || t.minute < 0 || t.second < 0)
        return std::nullopt;
    return clock.FromLocal(t);
}

std::optional<HistoryFormat> ParseHistoryFormat(const std::string& text) {
    if (text == "text") return HistoryFormat::Text;
    if (text == "csv") return HistoryFormat::Csv;
    if (text == "json") return HistoryFormat::Json;
    return std::nullopt;
}

const std::vector<std::string>& ArchiveColumnTitles() {
    static const std::vector<std::string> titles = {
        "received",    "router_time", "kind", "name",        "action",   "severity", "source",
        "destination", "router",      "sid",  "attack_type", "withheld", "count",    "during_block"};
    return titles;
}

std::vector<std::string> ArchiveRowFields(const ArchiveRow& r) {
    return {r.received,
            r.routerTime,
            r.kind,
            r.name,
            r.action,
            r.severity,
            r.source,
            r.destination,
            r.router,
            r.sid,
            r.attackType,
            r.withheld ? "yes" : "no",
            std::to_string(r.count),
            r.duringBlock ? "yes" : "no"};
}

std::string CsvSafeField(const std::string& field) {
    if (field.empty() || std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos) return field;
    return '\'' + field;
}

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        const std::string f = CsvSafeField(fields[i]);
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (const char c : f) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\r\n";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A whole, shortest-form UTF-8 sequence is copied; anything else is one U+FFFD.
        const std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = len != 0 && i + len <= n;
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (p[i + k] & 0xC0) == 0x80;
        if (valid) {
            std::uint32_t cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (p[i + k] & 0x3F);
            const std::uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            valid = cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (valid) {
            out.append(text, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out + "\"";
}

void PrintHistory(ArchiveReader& reader, const ArchiveFilter& filter, HistoryFormat format, std::ostream& out) {
    const std::vector<std::string>& titles = ArchiveColumnTitles();
    if (format == HistoryFormat::Csv) out << CsvRecord(titles);
    if (format == HistoryFormat::Json) out << "[";
    constexpr int kPage = 2000;
    bool first = true;
    // Oldest first, as a log reads; each page starts after the last one's key, so the time per
    // row stays the same from the first to the millionth.
    reader.ForEach(filter, {ArchiveColumn::Received, false}, kPage, [&](const ArchiveRow& row) {
        const std::vector<std::string> fields = ArchiveRowFields(row);
        switch (format) {
            case HistoryFormat::Csv:
                out << CsvRecord(fields);
                break;
            case HistoryFormat::Json: {
                out << (first ? "\n  {" : ",\n  {");
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    out << (i == 0 ? "" : ", ") << JsonString(titles[i]) << ": ";
                    if (titles[i] == "count")
                        out << row.count;
                    else if (titles[i] == "withheld")
                        out << (row.withheld ? "true" : "false");
                    else if (titles[i] == "during_block")
                        out << (row.duringBlock ? "true" : "false");
                    else
                        out << JsonString(fields[i]);
                }
                out << "}";
                break;
            }
            case HistoryFormat::Text: {
                // One line an alert: its non-empty fields, two spaces apart.
                std::vector<std::string> parts = {row.received, row.kind, row.name, row.action, row.severity};
                if (!row.source.empty() || !row.destination.empty())
                    parts.push_back(row.source + " -> " + row.destination);
                if (!row.router.empty()) parts.push_back("router " + row.router);
                if (row.withheld) parts.push_back("withheld");
                if (row.duringBlock) parts.push_back("during block");
                if (row.count > 1) parts.push_back("x" + std::to_string(row.count));
                std::string text;
                for (const std::string& part : parts)
                    if (!part.empty()) text += (text.empty() ? "" : "  ") + part;
                out << text << '\n';
                break;
            }
        }
        first = false;
        return static_cast<bool>(out);
    });
    if (format == HistoryFormat::Json) out << (first ? "]\n" : "\n]\n");
}

}  // namespace torvane
