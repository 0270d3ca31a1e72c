// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// Whether the file at path (links followed) is one that only this user or root can change:
// it belongs to one of them and no other user may write it (group write counts for a group
// other than the user's own), nor any directory above it (see UnsafeDirectory).
bool TrustedFile(const std::string& path);
// The absolute path, links resolved, of the program named: the name itself when it holds a
// '/', else the first executable file of that name in the ':'-separated directories of
// search; "" when there is none.
std::string FindProgram(const std::string& name, const std::string& search);

}  // namespace torvane
