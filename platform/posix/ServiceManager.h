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

}  // namespace torvane
