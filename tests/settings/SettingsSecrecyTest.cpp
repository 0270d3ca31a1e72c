// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/posix/Files.h"
#include "platform/posix/PosixFileStore.h"
#include "settings/AutostartEntry.h"
#include "settings/SecretFileMode.h"
#include "settings/SettingsStore.h"
#include "settings/TempDir.h"

using namespace torvane;
using torvane::test::TempDir;

namespace {

// Checks that secrets in the settings file are kept from other users, and that a file opened as a
// credential is read but not written. ModeOf returns the permission bits of a file, or 0 if it
// cannot be examined, so a missing file fails a comparison with 0600. SettingsPlace gives a test
// its own directory; the test builds a SettingsFile on the path in it and a SettingsStore on top
// of that. The constructor argument true marks the file as a credential.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(SecretFileMode, TheKeyInAFileOthersCanReadIsNamed) {
    // Only the read bits of group and others count: 0640 and 0604 each set one of them, while 0622
    // and 0611 set none. The mode 0100644 carries the file type as stat returns it, which must not
    // disturb the check. A key that is empty or commented out is no secret, so its file may be
    // readable.
    struct Case {
        const char* text;
        unsigned mode;
        bool exposed;
    } cases[] = {
        {"TokenKey=0123456789abcdef0123456789abcdef\n", 0600, false},
        {"TokenKey=0123456789abcdef0123456789abcdef\n", 0400, false},
        {"TokenKey=0123456789abcdef0123456789abcdef\n", 0640, true},
        {"TokenKey=0123456789abcdef0123456789abcdef\n", 0604, true},
        {"TokenKey=0123456789abcdef0123456789abcdef\n", 0644, true},
        {"TokenIV=0123456789abcdef\n", 0644, true},
        {"  TokenIV =0123456789abcdef\n", 0100644, true},
        // Writable or runnable by others is not readable.
        {"TokenKey=0123456789abcdef0123456789abcdef\n", 0622, false},
        {"TokenKey=0123456789abcdef0123456789abcdef\n", 0611, false},
        {"Port=514\nRouterAddresses=192.168.1.1\n", 0644, false},
        {"TokenKey=\n", 0644, false},
        {"# TokenKey=0123456789abcdef0123456789abcdef\n", 0644, false},
    };
    for (const Case& c : cases) {
        // The mode is printed in decimal, so 0644 appears as 420 in a failure message.
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(SecretReadableByOthers(SettingsFile::Parse(c.text), c.mode), c.exposed);
    }
}

class SettingsPlace : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and path and autostart are built
    // from dir and files, so these two come first.
    TempDir dir;
    PosixFileStore files;
    std::string path = dir.Path() + "/torvane-alert/settings.ini";
    AutostartEntry autostart{files, dir.Path() + "/autostart/net.torvane.Alert.desktop"};
};

TEST_F(SettingsPlace, WritesOnlyFilesTheOwnerAloneCanRead) {
    // Without a umask the file shows the very mode it was created with. A strict one such as 077
    // would turn a careless 0666 into 0600 and hide the mistake. The umask belongs to the whole
    // process, so the old one is kept to be put back.
    const mode_t umask = ::umask(0);
    SettingsFile file(files, path);
    SettingsStore store(file, autostart, "/bin/x");
    store.LoadAtStart();
    EXPECT_EQ(ModeOf(path), 0600u) << "created under umask 0";
    // Opens the existing file to all readers, to show that storing does not carry the old mode
    // over to the new content.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    Settings chosen;
    chosen.port = 6000;
    EXPECT_TRUE(store.Store(chosen, {"Port", "Interval"}));
    EXPECT_EQ(ModeOf(path), 0600u) << "a replaced 0644 file";
    ::umask(umask);
}

TEST_F(SettingsPlace, ACredentialIsReadAndNeverWritten) {
    SettingsFile missing(files, path, true);
    SettingsStore fromNothing(missing, autostart, "/bin/x");
    EXPECT_EQ(fromNothing.LoadAtStart(), Settings{});
    EXPECT_FALSE(FileExists(path)) << "a missing credential is not created";

    const std::string text = "Port=6000\nInterval=30\n";
    ASSERT_TRUE(WriteFileAtomically(path, text));
    // Looks like the temporary file of an interrupted write. LoadAtStart and Store must leave it
    // alone here.
    const std::string leftover = path + ".tmp-AbC123";
    ASSERT_TRUE(WriteFileAtomically(leftover, "x"));
    SettingsFile credential(files, path, true);
    SettingsStore store(credential, autostart, "/bin/x");
    Settings read = store.LoadAtStart();
    EXPECT_EQ(read.port, 6000);
    EXPECT_EQ(read.interval, 30);
    // The values now differ from the file, so an accepted Store would show in the text compared
    // below.
    read.port = 7000;
    read.routerAddresses = "192.168.1.1";
    EXPECT_FALSE(store.Store(read, {"Port", "Interval"}));
    EXPECT_FALSE(store.Store(read, {"RouterAddresses", "NoticeStyle"}));
    store.SetAutostart(false);
    EXPECT_EQ(ReadSmallFile(path).value_or(""), text);
    EXPECT_TRUE(FileExists(leftover)) << "nothing is cleaned up beside a credential";
}

TEST_F(SettingsPlace, UnreadableOnlyForAFileThatExistsAndCannotBeRead) {
    SettingsFile file(files, path);
    SettingsStore store(file, autostart, "/bin/x");
    EXPECT_FALSE(store.Unreadable()) << "missing";
    ASSERT_TRUE(WriteFileAtomically(path, "Port=6000\n"));
    EXPECT_FALSE(store.Unreadable());
    ASSERT_EQ(::unlink(path.c_str()), 0);
    // A directory cannot be read as a file by root either, whereas a file with mode 0 could be.
    // The test thus gives the same result for all users.
    ASSERT_TRUE(MakeDirectories(path));
    EXPECT_TRUE(store.Unreadable()) << "a directory";
    EXPECT_EQ(store.Path(), path);
}

}  // namespace
