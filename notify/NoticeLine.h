// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "lang/LanguageTable.h"
#include "notify/Notice.h"

namespace torvane {

// What a headless notice line carries, filled from the notice. All texts UTF-8.
struct NoticeLineFields {
    std::string time;  // local time, ISO 8601 with the UTC offset
    NoticeKind kind = NoticeKind::Plain;
    std::string title;
    std::string text;  // the notice's lines, separated by '\n'
    std::string router;
    std::string source;
    std::string destination;
    std::string name;
    std::string action;
    std::string severity;
    int count = 0;  // the threat count after this notice
};

// The fields of a notice shown now, its title and text in the language's words; all but the
// time. The alert's fields are taken as they came.
NoticeLineFields LineFieldsOf(const Notice& notice, const LanguageTable& language);

// One line without its line end: TIME | KIND | ROUTER | SOURCE | DESTINATION | TITLE | TEXT.
// Backslash, '|' and control characters in a field are escaped (\\, \|, \n, \r, \t, \xHH), so
// the line always splits into these seven fields; bytes that are not UTF-8 become U+FFFD.
std::string NoticeTextLine(const NoticeLineFields& fields);

// One JSON object without its line end, with the members time, kind, title, text, router,
// source, destination, name, action, severity and count.
std::string NoticeJsonLine(const NoticeLineFields& fields);

}  // namespace torvane
