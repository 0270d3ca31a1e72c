// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "history/archive/ArchiveReader.h"
#include "platform/Clock.h"

namespace torvane {

enum class HistoryFormat { Text, Csv, Json };

// A TIME of the history command as seconds since the epoch: "YYYY-MM-DD" (local midnight),
// "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM[:SS]" (local), or a span back from now as
// a number with s, m, h or d ("90m", "7d"). nullopt for anything else.
std::optional<std::int64_t> ParseHistoryTime(const std::string& text, const IClock& clock);
std::optional<HistoryFormat> ParseHistoryFormat(const std::string& text);

// The archive's columns as the command and the window's export name them.
const std::vector<std::string>& ArchiveColumnTitles();
// The fields of a row in the order of ArchiveColumnTitles().
std::vector<std::string> ArchiveRowFields(const ArchiveRow& row);

// A field as a spreadsheet must take it: text that starts with '=', '+', '-', '@', TAB or
// CR would be read as a formula, so it gets a leading '\''. Every CSV writer goes through it.
std::string CsvSafeField(const std::string& field);
// One CSV record after RFC 4180 of CsvSafeField()s: fields with a comma, quote, CR or LF are
// quoted, quotes doubled; the record ends with CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

// Prints every row the filter selects, oldest first, in the format; reads page by page so
// that a large archive never sits in memory.
void PrintHistory(ArchiveReader& reader, const ArchiveFilter& filter, HistoryFormat format, std::ostream& out);

}  // namespace torvane
