// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Headless.h"

#include "lang/LanguageTable.h"
#include "lang/TableEncoding.h"
#include "platform/posix/ServiceManager.h"

namespace torvane {

LineNotifier::LineNotifier(std::ostream& out, int resourceId, std::function<int()> noticeType)
    : m_out(out), m_resourceId(resourceId), m_noticeType(std::move(noticeType)) {
}

void LineNotifier::ShowPopup(const std::string& title, const std::string& text) {
    std::string line = std::to_string(m_noticeType()) + " | " + TableTextToUtf8(title, m_resourceId);
    const std::string body = TableTextToUtf8(text, m_resourceId);
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find("\r\n", start);
        if (end == std::string::npos) end = body.size();
        line += " | " + body.substr(start, end - start);
        start = end + 2;
    }
    m_out << line << std::endl;
}

void StreamMessageBox::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    m_out << PriorityPrefix(icon == MessageIcon::Error ? LogPriority::Error : LogPriority::Warning, m_journal)
          << TableTextToUtf8(title, m_resourceId) << ": " << TableTextToUtf8(text, m_resourceId) << std::endl;
}

}  // namespace torvane
