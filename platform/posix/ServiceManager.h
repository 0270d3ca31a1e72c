// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// Sends state ("READY=1", "STATUS=...", newline-separated assignments) to the service manager
// named by $NOTIFY_SOCKET (a path, or an abstract name starting with '@'). False when there
// is none or the datagram could not be sent; never blocks.
bool NotifyServiceManager(const std::string& state);

// Whether standard error is the journal's stream ($JOURNAL_STREAM names the device and inode
// of the stream the service manager connected; it is inherited, so it must match fd 2).
bool StderrIsJournal();

// The syslog priority prefix journald reads at the start of a line: "<3>" for errors,
// "<4>" for warnings, "<6>" for information; empty when not writing to the journal.
enum class LogPriority { Error = 3, Warning = 4, Info = 6 };
std::string PriorityPrefix(LogPriority priority, bool journal);

}  // namespace torvane
