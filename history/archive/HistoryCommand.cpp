// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/archive/HistoryCommand.h"

#include <cstdio>
#include <string_view>

#include "text/TextCut.h"

namespace torvane {

// Parses the history command's time and format arguments and prints archive rows as text, CSV or
// JSON. PrintHistory pulls rows from the reader page by page and formats each as it arrives, so
// nothing but the stream holds the output. kArchiveColumnTable drives the CSV and JSON forms:
// titles, field texts and JSON members all follow its order, so they line up by index. The text
// form picks its own fields from the row. CSV fields pass through CsvSafeField before quoting.
std::optional<std::int64_t> ParseHistoryTime(const std::string& text, const IClock& clock) {
    // The first non-digit must be the last character, so "90m" is a span while "2024-05-01" stops
    // at index 4 and goes on as a date. Ten characters leave at most nine digits, which keeps both
    // stoll and the multiplication by 86400 within 64 bits.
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
    // %n holds the characters read, and requiring 10 forces the zero-padded width: "2024-5-1" also
    // yields three numbers but consumes only 8.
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
            // The seconds must end exactly where the text ends, so trailing characters make the
            // whole time invalid.
            if (std::sscanf(rest.c_str() + 5, ":%2d%n", &t.second, &end2) != 1 ||
                5 + end2 != static_cast<int>(rest.size()))
                return std::nullopt;
        }
    }
    // %2d also reads a sign, so "-1:30" passes the width check with hour -1; the lower bounds
    // reject it here. Second 60 is let through for a leap second.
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
    static const std::vector<std::string> kTitles = [] {
        std::vector<std::string> names;
        for (const ArchiveColumnInfo& c : kArchiveColumnTable)
            names.emplace_back(c.name);
        return names;
    }();
    return kTitles;
}

std::vector<std::string> ArchiveRowFields(const ArchiveRow& r) {
    std::vector<std::string> fields;
    for (const ArchiveColumnInfo& c : kArchiveColumnTable)
        fields.push_back(ColumnText(c, r));
    return fields;
}

std::string CsvSafeField(const std::string& field) {
    // The empty test comes first because front() needs a character.
    if (field.empty() || std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos) return field;
    return '\'' + field;
}

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        const std::string f = CsvSafeField(fields[i]);
        // Tested on the prefixed field, so the apostrophe lands inside the quotes: =a,b becomes
        // "'=a,b".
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

namespace {

// One JSON object: each column under its name, flags as booleans, counts as numbers.
void WriteJsonRow(std::ostream& out, const ArchiveRow& row, const std::vector<std::string>& fields) {
    out << "{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // fields must come from ArchiveRowFields: it has one entry per table column, which keeps
        // this index in range and the name beside its own value.
        const ArchiveColumnInfo& c = kArchiveColumnTable[i];
        out << (i == 0 ? "" : ", ") << JsonString(c.name) << ": ";
        if (c.flag != nullptr)
            out << (row.*c.flag ? "true" : "false");
        else if (c.number != nullptr)
            out << row.*c.number;
        else
            out << JsonString(fields[i]);
    }
    out << "}";
}

// One line an alert: its non-empty fields, two spaces apart.
std::string TextLine(const ArchiveRow& row) {
    std::vector<std::string> parts = {row.received, row.kind, row.name, row.action, row.severity};
    // One known end is enough for the arrow; the other side then stays blank.
    if (!row.source.empty() || !row.destination.empty()) parts.push_back(row.source + " -> " + row.destination);
    if (!row.router.empty()) parts.push_back("router " + row.router);
    if (row.withheld) parts.push_back("withheld");
    if (row.duringBlock) parts.push_back("during block");
    if (row.count > 1) parts.push_back("x" + std::to_string(row.count));
    std::string text;
    // Empty parts leave no gap, so a field's position in the line varies from row to row.
    for (const std::string& part : parts)
        if (!part.empty()) text += (text.empty() ? "" : "  ") + part;
    return text;
}

}  // namespace

void PrintHistory(ArchiveReader& reader, const ArchiveFilter& filter, HistoryFormat format, std::ostream& out) {
    if (format == HistoryFormat::Csv) out << CsvRecord(ArchiveColumnTitles());
    if (format == HistoryFormat::Json) out << "[";
    constexpr int kPage = 2000;
    bool first = true;
    // Oldest first, as a log reads; each page starts after the last one's key, so the time per
    // row stays the same from the first to the millionth.
    reader.ForEach(filter, {ArchiveColumn::Received, false}, kPage, [&](const ArchiveRow& row) {
        switch (format) {
            case HistoryFormat::Csv:
                out << CsvRecord(ArchiveRowFields(row));
                break;
            case HistoryFormat::Json:
                // The separator goes before each row, since the last row is not known in advance;
                // no comma trails the array.
                out << (first ? "\n  " : ",\n  ");
                WriteJsonRow(out, row, ArchiveRowFields(row));
                break;
            case HistoryFormat::Text:
                out << TextLine(row) << '\n';
                break;
        }
        first = false;
        // A stream that failed, such as a closed pipe, ends the read instead of going through the
        // rest of the archive.
        return static_cast<bool>(out);
    });
    // Without rows this completes "[]", still a valid array.
    if (format == HistoryFormat::Json) out << (first ? "]\n" : "\n]\n");
}

}  // namespace torvane
