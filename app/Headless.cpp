// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Headless.h"

#include <cstdio>
#include <ctime>

#include "lang/LanguageTable.h"

namespace torvane {

// Writes notices and warnings to a stream as single entries, each ended with std::endl, so it is
// flushed at once and not held in a buffer.
std::string PriorityPrefix(LogPriority priority, bool journal) {
    if (!journal) return std::string();
    return "<" + std::to_string(static_cast<int>(priority)) + ">";
}

LineNotifier::LineNotifier(std::ostream& out, bool json, const IClock& clock, const LanguageTable& language)
    : m_out(out), m_json(json), m_clock(clock), m_language(language) {
}

void LineNotifier::Present(const Notice& notice) {
    NoticeLineFields fields = LineFieldsOf(notice, m_language);
    // The time of printing, not the alert's own.
    fields.time = LocalTimeText(m_clock, m_clock.NowUnix(), TimeTextStyle::Iso8601);
    m_out << (m_json ? NoticeJsonLine(fields) : NoticeTextLine(fields)) << std::endl;
}

void StreamMessageBox::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    // Every icon but Error counts as a warning: with the journal on, the line starts with "<4>".
    m_out << PriorityPrefix(icon == MessageIcon::Error ? LogPriority::Error : LogPriority::Warning, m_journal) << title
          << ": " << text << std::endl;
}

}  // namespace torvane
