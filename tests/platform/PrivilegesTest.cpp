// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/PosixUdpSocket.h"
#include "platform/posix/Privileges.h"

using namespace torvane;

namespace {

TEST(Privileges, PluginVariablesAreClearedAndNamedOthersKept) {
    ::setenv("QT_PLUGIN_PATH", "/tmp/plugins", 1);
    ::setenv("QT_QPA_PLATFORM", "evil", 1);
    ::setenv("GTK_MODULES", "evil", 1);
    ::unsetenv("QT_STYLE_OVERRIDE");
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    const std::vector<std::string> cleared = ClearPluginVariables();
    EXPECT_EQ(cleared, (std::vector<std::string>{"QT_PLUGIN_PATH", "QT_QPA_PLATFORM", "GTK_MODULES"}));
    for (const std::string& name : PluginVariables())
        EXPECT_EQ(std::getenv(name.c_str()), nullptr) << name;
    EXPECT_STREQ(std::getenv("QT_SCALE_FACTOR"), "2") << "loads no code";
    ::unsetenv("QT_SCALE_FACTOR");
}

// In a child, so that the test process keeps its rights: after the drop nothing is held, a
// port below 1024 asks for a restart (or is denied when the right was never there), and the
// ports above stay open to it.
TEST(Privileges, AfterTheDropALowPortAsksForARestart) {
    if (!MayBindLowPorts()) GTEST_SKIP() << "this process may not bind ports below 1024";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string reason;
        if (!DropCapabilities(reason)) ::_exit(10);
        if (!HoldsNoCapability() || MayBindLowPorts()) ::_exit(11);
        PosixUdpSocket never;
        if (never.OpenOn("127.0.0.1", 1, nullptr) != SocketError::AccessDenied) ::_exit(12);
        PosixUdpSocket givenUp;
        givenUp.GiveUpLowPorts();
        if (givenUp.OpenOn("127.0.0.1", 1, nullptr) != SocketError::NeedsRestart) ::_exit(13);
        if (givenUp.OpenOn("127.0.0.1", 0, nullptr) != SocketError::None) ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
