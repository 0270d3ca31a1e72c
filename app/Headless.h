// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <ostream>
#include <string>

#include "lang/LanguageTable.h"
#include "notify/NoticeLine.h"
#include "notify/Notifier.h"
#include "tray/TrayIcon.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace torvane {

// Prints each notice that would pop up as one UTF-8 line (NoticeTextLine or NoticeJsonLine),
// stamped with the clock's local time. A printed line is final: one line per notice, so a
// block's count-down updates and its withdrawal add nothing to the log.
class LineNotifier : public INotifier {
public:
    LineNotifier(std::ostream& out, bool json, const IClock& clock, const LanguageTable& language);

    void Present(const Notice& notice) override;
    void Update(const Notice&) override {}
    void Withdraw() override {}

private:
    std::ostream& m_out;
    bool m_json;
    const IClock& m_clock;
    const LanguageTable& m_language;
};

// The syslog priority prefix journald reads at the start of a line: "<3>" for errors,
// "<4>" for warnings, "<6>" for information; empty when not writing to the journal.
enum class LogPriority { Error = 3, Warning = 4, Info = 6 };
std::string PriorityPrefix(LogPriority priority, bool journal);

// Warnings that would be message boxes, as "TITLE: TEXT" lines in UTF-8; with journal set,
// each starts with its syslog priority ("<4>" warning, "<3>" error) for the journal to file.
class StreamMessageBox : public IMessageBox {
public:
    explicit StreamMessageBox(std::ostream& out, bool journal = false) : m_out(out), m_journal(journal) {}
    void Show(const std::string& title, const std::string& text, MessageIcon icon) override;

private:
    std::ostream& m_out;
    bool m_journal;
};

// No tray and no sound without a desktop.
class NoTray : public ITrayIcon {
public:
    bool CreateTrayIcon(const std::string&, TrayImage) override { return false; }
    void SetDefaultMenuItem(int) override {}
    bool ChangeIcon(TrayImage) override { return false; }
    bool ChangeTooltip(const std::string&) override { return false; }
    void EnableMenu(bool) override {}
    void SetAttention(bool) override {}
};

class NoSound : public ISound {
public:
    void Play(const std::string&) override {}
};

}  // namespace torvane
