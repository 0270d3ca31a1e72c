// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// Why dir is no safe place for this user's files, or empty when it is. It and every directory
// above it must belong to this user or root, and none may be writable by another user (group
// write counts for a group other than the user's own), except a sticky one such as /tmp whose
// entry on the way belongs to this user or root: no one else can plant a link in it.
std::string UnsafeDirectory(const std::string& dir);

}  // namespace torvane
