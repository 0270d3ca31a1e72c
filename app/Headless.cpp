// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Headless.h"

#include <cstdio>
#include <ctime>

#include "lang/LanguageTable.h"

namespace torvane {

std::string PriorityPrefix(LogPriority priority, bool journal) {
    if (!journal) return std::string();
    return "<" + std::to_string(static_cast<int>(priority)) + ">";
}

LineNotifier::LineNotifier(std::ostream& out, bool json, const IClock& clock)
    : m_out(out), m_json(json), m_clock(clock) {
}

void LineNotifier::Show(const Notice& notice) {
    NoticeLineFields fields = LineFieldsOf(notice);
    fields.time = LocalIsoTime(m_clock.NowUnix());
    m_out << (m_json ? NoticeJsonLine(fields) : NoticeTextLine(fields)) << std::endl;
}

std::string LocalIsoTime(std::int64_t unixTime) {
    const auto t = static_cast<std::time_t>(unixTime);
    std::tm local{};
    ::localtime_r(&t, &local);
    const long offset = local.tm_gmtoff / 60;
    const long hours = (offset < 0 ? -offset : offset) / 60, minutes = (offset < 0 ? -offset : offset) % 60;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  hours, minutes);
    return buffer;
}

void StreamMessageBox::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    m_out << PriorityPrefix(icon == MessageIcon::Error ? LogPriority::Error : LogPriority::Warning, m_journal) << title
          << ": " << text << std::endl;
}

}  // namespace torvane
