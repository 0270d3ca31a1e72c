/*
 * Checks that the port, the repeat interval, the startup switch and the router values survive a
 * restart, bad values and an unwritable place, and that the startup switch creates and removes a
 * desktop autostart entry. The fixture gives each test a temporary directory, and the settings
 * file and autostart entry below it are the state that successive calls share. Loading the port
 * and interval comes first in several tests because it creates the settings file, and without that
 * file switching autostart on creates no entry. A separate test covers how a program path is
 * quoted for the entry.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings/AutostartEntry.h"
#include "settings/RegistrySettings.h"
#include "settings/TempDir.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFiles.h"

using namespace torvane;
using torvane::test::TempDir;

namespace {

// Members are built in the order of declaration: the file and the entry take their paths from dir,
// and settings is built on both, so this order has to stay. The program path contains a blank to
// exercise the quoting.
class SettingsTest : public ::testing::Test {
protected:
    std::string SettingsText() const { return ReadSmallFile(file.Path()).value_or("<missing>"); }

    TempDir dir;
    PosixFiles files;
    SettingsFile file{files, dir.Path() + "/config/torvane-alert/settings.ini"};
    AutostartEntry autostart{files, dir.Path() + "/config/autostart/Kivo.desktop"};
    RegistrySettings settings{file, autostart, "/opt/torvane alert/bin/torvane-alert"};
};

// Without a file the caller's interval of 10 stands and is written out with the port. The second
// load starts from -1, so its 10 can only come from the file.
TEST_F(SettingsTest, FirstStartStoresPortAndIntervalSoTheSecondStartKeepsTheFilter) {
    int interval = 10;
    EXPECT_EQ(settings.LoadPortAndInterval(interval), 514);
    EXPECT_EQ(interval, 10);
    EXPECT_EQ(SettingsText(), "Port=514\nInterval=10\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
    // The mask removes the file type bits; what remains must let the owner alone read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    int second = -1;
    EXPECT_EQ(settings.LoadPortAndInterval(second), 514);
    EXPECT_EQ(second, 10) << "the repeat filter must not switch itself off";
    EXPECT_EQ(settings.LoadLaunchOnStartup(), 1) << "a key without the value counts as on";
}

// An interval of 0 has to come back as 0 and not be taken for a missing value. The token suffix,
// stored in between, shows that saving two values leaves the others in place.
TEST_F(SettingsTest, SavedValuesSurviveARestartAndKeepOtherValues) {
    int interval = 10;
    settings.LoadPortAndInterval(interval);
    ASSERT_TRUE(file.Set({{"TokenSuffix", "1234"}}));
    settings.SavePortAndInterval(5514, 0);
    int read = -1;
    EXPECT_EQ(settings.LoadPortAndInterval(read), 5514);
    EXPECT_EQ(read, 0);
    EXPECT_NE(SettingsText().find("TokenSuffix=1234\n"), std::string::npos);
}

// A port that is out of range or no number falls back to 514, and a missing or unreadable interval
// becomes 0. The last case shows that comments, blank lines and a carriage return before the line
// end do not disturb the values.
TEST_F(SettingsTest, MissingOrUnusableStoredValues) {
    struct Case {
        const char* text;
        int port, interval;
    } cases[] = {
        {"Interval=30\n", 514, 30},
        {"Port=6000\n", 6000, 0},
        {"Port=70000\nInterval=60\n", 514, 60},
        {"Port=abc\nInterval=x\n", 514, 0},
        {"# comment\n\nPort=1024\r\nInterval=150\r\n", 1024, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteFileAtomically(file.Path(), c.text));
        int interval = -1;
        EXPECT_EQ(settings.LoadPortAndInterval(interval), c.port);
        EXPECT_EQ(interval, c.interval);
    }
}

TEST_F(SettingsTest, AutostartEntryFollowsTheSwitch) {
    // This load creates the settings file, without which the switch would not create an entry.
    int interval = 0;
    settings.LoadPortAndInterval(interval);
    settings.SetAutostart(true);
    ASSERT_TRUE(autostart.Exists());
    const std::string entry = ReadSmallFile(autostart.Path()).value_or("");
    EXPECT_NE(entry.find("\nExec=\"/opt/torvane alert/bin/torvane-alert\"\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("show"), std::string::npos) << "autostart starts hidden";
    EXPECT_EQ(settings.LoadLaunchOnStartup(), 1);

    // The same file and entry with another program path, as after a move: switching on again must
    // rewrite the Exec line.
    RegistrySettings moved{file, autostart, "/usr/local/bin/torvane-alert"};
    moved.SetAutostart(true);
    EXPECT_NE(ReadSmallFile(autostart.Path()).value_or("").find("Exec=\"/usr/local/bin/torvane-alert\""),
              std::string::npos);

    settings.SetAutostart(false);
    EXPECT_FALSE(autostart.Exists());
    EXPECT_EQ(settings.LoadLaunchOnStartup(), 0);
    settings.SetAutostart(false);  // deleting a missing entry is no error
    EXPECT_EQ(settings.LoadLaunchOnStartup(), 0);
}

TEST_F(SettingsTest, SetAutostartWithoutAKeyOnlyCreatesItSwitchedOff) {
    settings.SetAutostart(true);
    EXPECT_FALSE(autostart.Exists());
    EXPECT_EQ(settings.LoadLaunchOnStartup(), 0);
}

// A regular file in the place of a parent directory makes creation fail for root too, which
// permission bits would not. The saved 6000 is lost without an error, and the last load gives 514
// again.
TEST_F(SettingsTest, UnwritablePlaceFailsSilentlyAndRunsOnBuiltInValues) {
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + "/blocker", "a file where a directory should be"));
    SettingsFile blocked(files, dir.Path() + "/blocker/torvane-alert/settings.ini");
    AutostartEntry blockedAutostart(files, dir.Path() + "/blocker/autostart/Kivo.desktop");
    RegistrySettings s(blocked, blockedAutostart, "/bin/x");
    int interval = 10;
    EXPECT_EQ(s.LoadPortAndInterval(interval), 514);
    EXPECT_EQ(interval, 10);
    EXPECT_EQ(s.LoadLaunchOnStartup(), 1);
    s.SavePortAndInterval(6000, 30);
    s.SetAutostart(true);
    EXPECT_EQ(s.LoadPortAndInterval(interval), 514);
}

// Each value is judged alone: the short IV and the suffix with a letter keep their defaults while
// their neighbours are taken. The key mixes upper and lower case hex digits.
TEST_F(SettingsTest, RouterValuesComeFromTheFileWhenWellFormed) {
    ASSERT_TRUE(WriteFileAtomically(file.Path(),
                                    "TokenKey=0123456789abcdef0123456789ABCDEF\nTokenIV=short\nTokenSuffix=12x4\n"
                                    "PortFiller=4321\nCpuTail=07\n"));
    RouterValues values;
    settings.LoadRouterValues(values);
    EXPECT_EQ(values.tokenKey, "0123456789abcdef0123456789ABCDEF");
    EXPECT_EQ(values.tokenIv, RouterValues{}.tokenIv) << "wrong length keeps the default";
    EXPECT_EQ(values.tokenSuffix, "2715") << "not digits keeps the default";
    EXPECT_EQ(values.portFiller, "4321");
    EXPECT_EQ(values.cpuTail, "07");
}

// Two layers of escaping add up: a dollar sign, backtick or quote gets one backslash, which the
// file format doubles, and a backslash in the path ends up as four. A percent sign is doubled, and
// a line feed gives no result.
TEST(AutostartQuoting, FollowsTheDesktopEntryRules) {
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/torvane-alert", "\"/usr/bin/torvane-alert\""},
        {"/home/a b/x", "\"/home/a b/x\""},
        {"/p/$HOME/`x`/\"q\"", "\"/p/\\\\$HOME/\\\\`x\\\\`/\\\\\"q\\\\\"\""},
        {"/p/back\\slash", "\"/p/back\\\\\\\\slash\""},
        {"/p/100%", "\"/p/100%%\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QuoteExecArgument(c.path).value_or("<none>"), c.exec);
    }
    EXPECT_FALSE(QuoteExecArgument("/p/new\nline").has_value());
}

}  // namespace
