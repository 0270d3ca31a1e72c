// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/SingleInstance.h"
#include "platform/posix/Files.h"
#include "settings/TempDir.h"

using namespace torvane;
using torvane::test::TempDir;

namespace {

// Where the lock can and cannot be taken. Two programs must never both run: without any
// lock the start is refused, not waved through.
TEST(SingleInstanceLock, FallsBackAndRefusesRatherThanRunTwice) {
    TempDir dir;
    const std::string good = dir.Path() + "/runtime", fallback = dir.Path() + "/private",
                      fileNotDir = dir.Path() + "/a-file", missing = dir.Path() + "/gone";
    ASSERT_TRUE(MakeDirectories(good) && MakeDirectories(fallback));
    ASSERT_TRUE(WriteFileAtomically(fileNotDir, "x"));
    struct Case {
        const char* name;
        std::string runtimeDir, fallbackDir;
        InstanceLock first;
        std::string lockDir;  // where the lock file must be
    } cases[] = {
        {"usable runtime dir", good, fallback, InstanceLock::First, good},
        {"runtime dir missing: private fallback", missing, fallback, InstanceLock::First, fallback},
        {"runtime dir is a file: private fallback", fileNotDir, fallback, InstanceLock::First, fallback},
        {"runtime dir relative: private fallback", "relative/dir", fallback, InstanceLock::First, fallback},
        {"runtime dir empty: private fallback", "", fallback, InstanceLock::First, fallback},
        {"nothing usable: refused", missing, fileNotDir, InstanceLock::Refused, ""},
        {"nothing usable and no fallback dir: refused", missing, "", InstanceLock::Refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fb = c.fallbackDir;
        SingleInstance one(c.runtimeDir, "TorvaneAlert", "meeting", [fb] { return fb; });
        EXPECT_EQ(one.TryLock(), c.first);
        if (c.first == InstanceLock::Refused) {
            EXPECT_NE(one.Reason().find("TorvaneAlert.lock"), std::string::npos) << one.Reason();
            continue;
        }
        EXPECT_TRUE(FileExists(c.lockDir + "/TorvaneAlert.lock"));
        EXPECT_EQ(one.SocketPath(), c.lockDir + "/meeting.socket") << "the meeting point lies beside the lock";
        // A second start with the same places finds the first, wherever its lock went.
        SingleInstance two(c.runtimeDir, "TorvaneAlert", "meeting", [fb] { return fb; });
        EXPECT_EQ(two.TryLock(), InstanceLock::Second);
        EXPECT_EQ(two.SocketPath(), one.SocketPath());
        RemoveFile(c.lockDir + "/TorvaneAlert.lock");
    }
}

}  // namespace
