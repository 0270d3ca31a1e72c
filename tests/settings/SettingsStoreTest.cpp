// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <optional>
#include <string>

#include "settings/AutostartEntry.h"
#include "settings/SettingsStore.h"
#include "settings/TempDir.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFileStore.h"

using namespace torvane;
using torvane::test::TempDir;

namespace {

// The port and interval the settings panel stores, the rest at their defaults.
Settings PortAndInterval(int port, int interval) {
    // The other members stay at their defaults, so comparing a whole Settings value also shows a
    // member that changed by accident.
    Settings settings;
    settings.port = port;
    settings.interval = interval;
    return settings;
}

// Every member away from its default.
Settings EveryMemberChanged() {
    // A rule whose member kept its default here could not show that it reads anything back. The
    // interval is 30 because it must differ both from the default 10 and from the 0 that a file
    // without the key gives.
    Settings changed;
    changed.port = 5514;
    changed.interval = 30;
    changed.launchOnStartup = false;
    changed.routerAddresses = "10.0.0.1, 10.0.0.2";
    changed.noticeStyle = NoticeStyle::Desktop;
    changed.alertNotices = false;
    changed.blockNotices = false;
    changed.archiveDays = 0;
    changed.archiveMaxMB = 7;
    changed.timeCheck = {.m_enabled = true, .m_minutes = 30};
    changed.alertCommand = "/usr/local/bin/alert-mail \"ops@example.org\"";
    changed.alertCommandKinds = "block,unblock";
    changed.alertCommandSeconds = 30;
    changed.alertCommandPerIncident = true;
    changed.groupSeconds = 0;
    changed.quietHours = "22:00-07:00";
    return changed;
}

// Gives each test its own directory, settings file, autostart entry and store. The store is
// declared last because it is built from file and autostart, and its callback adds to warnings.
// Each message the store wants to show arrives there as a key, so tests can check what was said
// and how often.
class SettingsTest : public ::testing::Test {
protected:
    // The placeholder keeps a missing file apart from an empty one in a failed comparison.
    std::string SettingsText() const { return ReadSmallFile(file.Path()).value_or("<missing>"); }

    TempDir dir;
    PosixFileStore files;
    SettingsFile file{files, dir.Path() + "/config/torvane-alert/settings.ini"};
    // The third argument is the place of an earlier entry. Such a file also counts as an existing
    // entry, and it is removed when the entry is replaced or switched off.
    AutostartEntry autostart{files, dir.Path() + "/config/autostart/net.torvane.Alert.desktop",
                             dir.Path() + "/config/autostart/Kivo.desktop"};
    std::vector<std::string> warnings;
    // The program path contains a blank, so the entry is right only if its Exec line is quoted.
    SettingsStore settings{file, autostart, "/opt/torvane alert/bin/torvane-alert",
                           [this](const char* key) { warnings.emplace_back(key); }};
};

TEST_F(SettingsTest, FirstStartStoresPortAndIntervalSoTheSecondStartKeepsTheFilter) {
    EXPECT_EQ(settings.LoadAtStart(), Settings{});
    EXPECT_EQ(SettingsText(), "Port=514\nInterval=10\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // This load finds the file the first one wrote. A file that has Port but no Interval reads as
    // interval 0, so the 10 shows that the first start stored both keys.
    const Settings second = settings.LoadAtStart();
    EXPECT_EQ(second.port, 514);
    EXPECT_EQ(second.interval, 10) << "the repeat filter must not switch itself off";
    EXPECT_TRUE(second.launchOnStartup) << "a key without the value counts as on";
}

// Each key reads back what it writes, so no row writes one setting and reads another.
TEST(SettingsTable, EveryKeyReadsBackWhatItWrites) {
    const Settings changed = EveryMemberChanged();
    ASSERT_NE(changed, Settings{}) << "every member differs from its default";
    for (std::size_t i = 0; i < std::size(kSettingRules); ++i) {
        const char* key = kSettingRules[i].key;
        SCOPED_TRACE(key);
        const SettingValues one = WriteSettings(changed, {key});
        ASSERT_EQ(one.size(), 1u);
        // A file without the other keys, plus this one: the key changes its own member alone.
        const Settings without = ReadSettings({});
        // The expected value is the result for an empty file with this one rule's read applied to
        // it. If ReadSettings let the key touch another member, or passed it to another rule, the
        // two would differ. The check against the empty result catches a read that does nothing.
        Settings expected = without;
        kSettingRules[i].read(expected, one[0].second);
        EXPECT_NE(expected, without);
        EXPECT_EQ(ReadSettings(one), expected);
    }
    // With the values of all rules together, a member that no rule writes would stay at its
    // default and make the comparison fail.
    SettingValues all;
    for (std::size_t i = 0; i < std::size(kSettingRules); ++i)
        all.push_back(WriteSettings(changed, {kSettingRules[i].key}).at(0));
    EXPECT_EQ(ReadSettings(all), changed);
    // Keys are case-sensitive, so "port" is as unknown as the other one. Unknown keys yield no
    // pair and no error.
    EXPECT_TRUE(WriteSettings(changed, {"port", "No such key"}).empty());
}

// The defaults live in Settings alone: a check that falls back to anything else shows here.
TEST(SettingsTable, EveryUnusableValueReadsAsTheDefault) {
    // 4294967296 is 2 to the power of 32 and would become 0 if cut to 32 bits. "0x10" begins with
    // a valid 0, so a reader that stops at the first odd character would accept it. Zero is a
    // usable value for Interval, so neither mistake would be noticed there without this check.
    for (const char* text : {"", "x", "-1", "4294967296", "0x10"}) {
        SCOPED_TRACE(text);
        // The keys are present with a bad text, not left out: a missing Interval reads as 0, while
        // an unusable one reads as the default 10.
        SettingValues values;
        for (const SettingRule& rule : kSettingRules)
            // The router list and the command's line are free text, checked where they are used.
            values.emplace_back(rule.key, std::string_view(rule.key) == "RouterAddresses" ||
                                                  std::string_view(rule.key) == "AlertCommand"
                                              ? ""
                                              : text);
        EXPECT_EQ(ReadSettings(values), Settings{});
    }
}

// A whole Settings value goes through the real file and comes back, beside a line of the user's.
TEST_F(SettingsTest, EverySettingSurvivesTheFile) {
    // The user's own line is there first, so the test also shows that Store keeps it and puts the
    // new keys after it.
    ASSERT_TRUE(WriteFileAtomically(file.Path(), "; mine\n"));
    const Settings changed = EveryMemberChanged();
    ASSERT_TRUE(settings.Store(
        changed, {"Port", "Interval", "Launch on Startup", "RouterAddresses", "NoticeStyle", "AlertNotices",
                  "BlockNotices", "ArchiveDays", "ArchiveMaxMB", "TimeCheck", "TimeCheckMinutes", "AlertCommand",
                  "AlertCommandKinds", "AlertCommandSeconds", "AlertCommandPer", "GroupSeconds", "QuietHours"}));
    EXPECT_EQ(settings.Load(), changed);
    EXPECT_EQ(SettingsText(),
              "; mine\nPort=5514\nInterval=30\nLaunch on Startup=0\nRouterAddresses=10.0.0.1, 10.0.0.2\n"
              "NoticeStyle=desktop\nAlertNotices=0\nBlockNotices=0\nArchiveDays=0\nArchiveMaxMB=7\nTimeCheck=1\n"
              "TimeCheckMinutes=30\nAlertCommand=/usr/local/bin/alert-mail \"ops@example.org\"\n"
              "AlertCommandKinds=block,unblock\nAlertCommandSeconds=30\nAlertCommandPer=incident\n"
              "GroupSeconds=0\nQuietHours=22:00-07:00\n");
}

TEST_F(SettingsTest, SavedValuesSurviveARestartAndKeepOtherValues) {
    settings.LoadAtStart();
    // Written through the file directly, since TokenSuffix is not part of Settings. Store is given
    // only two keys and has to leave this line as it is.
    ASSERT_TRUE(file.Set({{"TokenSuffix", "1234"}}));
    settings.Store(PortAndInterval(5514, 0), {"Port", "Interval"});
    const Settings read = settings.LoadAtStart();
    EXPECT_EQ(read.port, 5514);
    EXPECT_EQ(read.interval, 0);
    EXPECT_NE(SettingsText().find("TokenSuffix=1234\n"), std::string::npos);
}

TEST_F(SettingsTest, MissingOrUnusableStoredValues) {
    // Missing and unusable are different for the interval: without the key it is 0, with "x" it is
    // 10. The port falls back to 514 in both situations, and 70000 counts as unusable because
    // ports end at 65535. The last case has CRLF line ends, whose carriage return must not become
    // part of the value.
    struct Case {
        const char* text;
        int port, interval;
    } cases[] = {
        {"Interval=30\n", 514, 30},
        {"Port=6000\n", 6000, 0},
        {"Port=70000\nInterval=60\n", 514, 60},
        {"Port=abc\nInterval=x\n", 514, 10},
        {"# comment\n\nPort=1024\r\nInterval=150\r\n", 1024, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteFileAtomically(file.Path(), c.text));
        const Settings read = settings.LoadAtStart();
        EXPECT_EQ(read.port, c.port);
        EXPECT_EQ(read.interval, c.interval);
    }
}

// Every kind of settings file a user or a broken disk can leave: the values read, what the
// program says, and whether the file may be written.
TEST_F(SettingsTest, SettingsFileKinds) {
    // The first line is a valid port, and the comment after it pushes the file over the size
    // limit. The expected port is still 514, so nothing of an oversize file may be used, not even
    // its readable beginning.
    const std::string big = "Port=15534\n# " + std::string(SettingsFile::kMaxBytes, 'x') + "\n";
    // The special kinds would trap a plain read: /dev/zero never ends, and opening a FIFO normally
    // waits for a writer. A link that points to itself cannot be opened at all.
    enum Kind { Text, Missing, Oversize, DevZero, Fifo, Directory, LinkLoop };
    struct Case {
        const char* name;
        Kind kind;
        std::string text;
        int port, interval;
        bool readable;  // false: never written, runs on built-in values and says so once
    } cases[] = {
        {"missing: created", Missing, "", 514, 10, true},
        {"oversize", Oversize, big, 514, 10, false},
        {"a link to /dev/zero", DevZero, "", 514, 10, false},
        {"a FIFO", Fifo, "", 514, 10, false},
        {"a directory", Directory, "", 514, 10, false},
        {"a link loop", LinkLoop, "", 514, 10, false},
        {"blanks around names and =", Text, "  Port = 15534 \n\tInterval\t=\t30\t\n", 15534, 30, true},
        {"comments are no values", Text, "# Port=1\n  ; Interval=0\nPort=2000\n", 2000, 0, true},
        {"sections: a name counts at its first line", Text, "[General]\nPort=3000\nInterval=60\n[x]\nPort=4000\n", 3000,
         60, true},
        {"negative interval", Text, "Interval=-5\n", 514, 10, true},
        {"interval that reads as -1 in 32 bits", Text, "Interval=4294967295\n", 514, 10, true},
        {"interval over a day", Text, "Interval=86401\n", 514, 10, true},
        {"empty interval", Text, "Interval=\n", 514, 10, true},
        {"interval 0 is no filter", Text, "Interval = 0\n", 514, 0, true},
        {"interval of a day", Text, "Interval=86400\n", 514, 86400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a link, a FIFO or a directory under the same name, so the
        // whole tree goes. The parent directory is made again because the links and the FIFO need
        // it.
        std::system(("rm -rf '" + dir.Path() + "/config'").c_str());
        ASSERT_TRUE(MakeDirectories(DirectoryOf(file.Path())));
        switch (c.kind) {
            case Text:
            case Oversize:
                ASSERT_TRUE(WriteFileAtomically(file.Path(), c.text));
                break;
            case Missing:
                break;
            case DevZero:
                ASSERT_EQ(::symlink("/dev/zero", file.Path().c_str()), 0);
                break;
            case Fifo:
                ASSERT_EQ(::mkfifo(file.Path().c_str(), 0600), 0);
                break;
            case Directory:
                ASSERT_TRUE(MakeDirectories(file.Path()));
                break;
            case LinkLoop:
                ASSERT_EQ(::symlink(file.Path().c_str(), file.Path().c_str()), 0);
                break;
        }
        // lstat looks at the link itself. Following it would describe /dev/zero, or fail for the
        // loop. In the missing case there is nothing to look at, but that case ends before the
        // values are compared.
        struct stat before {};
        ::lstat(file.Path().c_str(), &before);
        warnings.clear();
        // A new store for each case, because the message about an unreadable file is expected once
        // per store and an earlier case must not have used it up.
        SettingsStore s(file, autostart, "/bin/x", [this](const char* key) { warnings.emplace_back(key); });
        const Settings read = s.LoadAtStart();
        EXPECT_EQ(read.port, c.port);
        EXPECT_EQ(read.interval, c.interval);
        EXPECT_TRUE(s.Load().launchOnStartup);
        if (c.readable) {
            EXPECT_TRUE(warnings.empty());
            EXPECT_TRUE(s.Store(PortAndInterval(6000, 30), {"Port", "Interval"}));
            // The whole value is compared, so leftover lines must not count after the rewrite. In
            // the case with sections the second Port=4000 is still no match for the stored 6000.
            EXPECT_EQ(s.LoadAtStart(), PortAndInterval(6000, 30));
            continue;
        }
        // The second start gives the built-in values again, and the next check shows that it adds
        // no second message.
        EXPECT_EQ(s.LoadAtStart(), Settings{});
        EXPECT_EQ(warnings, std::vector<std::string>{"Settings_Read_Msg"}) << "said once";
        EXPECT_FALSE(s.Store(PortAndInterval(6000, 30), {"Port", "Interval"}));
        // The refused Store before it and this call together add a single Settings_Keep_Msg, so
        // the user is not told twice about the same file.
        s.SetAutostart(true);
        EXPECT_EQ(warnings, (std::vector<std::string>{"Settings_Read_Msg", "Settings_Keep_Msg"}));
        EXPECT_EQ(s.Load(), Settings{});
        Settings advanced;
        advanced.routerAddresses = "192.168.1.1";
        advanced.noticeStyle = NoticeStyle::Desktop;
        EXPECT_FALSE(s.Store(advanced, {"RouterAddresses", "NoticeStyle"}));
        EXPECT_EQ(warnings.back(), "Settings_Keep_Msg");
        // Emptied so that the next check sees only what SaveRouterValues reports. After the
        // clearing, that refusal is reported again.
        warnings.clear();
        RouterValues router;
        // The key has exactly 32 characters and would pass its rule. The refusal can therefore
        // only come from the file.
        router.tokenKey = "a key the file must not lose, ok";
        EXPECT_FALSE(s.SaveRouterValues(router));
        EXPECT_EQ(warnings, std::vector<std::string>{"Settings_Keep_Msg"});
        // The switch could not be stored, so SetAutostart(true) must not create an entry that the
        // settings know nothing about.
        EXPECT_FALSE(autostart.Exists());
        struct stat after {};
        ASSERT_EQ(::lstat(file.Path().c_str(), &after), 0) << "still there";
        // Writing a new file and renaming it over the old one would give a new inode, even with
        // the same content. Equal inode and size show that the file was left in place.
        EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
        EXPECT_EQ(after.st_size, before.st_size);
        if (c.kind == Oversize) {
            // The text is 14 bytes longer than kMaxBytes: 11 for the port line, 2 before the
            // filling and 1 line end. A doubled limit lets the test read it back whole.
            EXPECT_EQ(ReadSmallFile(file.Path(), 2 * SettingsFile::kMaxBytes), c.text);
        }
    }
}

TEST_F(SettingsTest, RewriteKeepsEveryLineItDoesNotChange) {
    // The text mixes line ends and has none after the last line. The changed port line loses its
    // blanks but keeps its CRLF, and the last line gets a line end before new keys follow. The
    // commented Interval is no value: the interval reads as 0, and the new one is added at the end
    // instead of replacing the comment.
    const std::string handMade =
        "# my router sends here\n"
        "[General]\r\n"
        "  Port = 15534  \r\n"
        "\n"
        "Colour=blue\n"
        "; Interval=150\n"
        "not a setting\n"
        "TokenKey=0123456789abcdef0123456789ABCDEF";
    ASSERT_TRUE(WriteFileAtomically(file.Path(), handMade));
    const Settings read = settings.LoadAtStart();
    EXPECT_EQ(read.port, 15534);
    EXPECT_EQ(read.interval, 0);
    EXPECT_TRUE(settings.Store(PortAndInterval(5514, 30), {"Port", "Interval"}));
    settings.SetAutostart(false);
    EXPECT_EQ(SettingsText(),
              "# my router sends here\n"
              "[General]\r\n"
              "Port=5514\r\n"
              "\n"
              "Colour=blue\n"
              "; Interval=150\n"
              "not a setting\n"
              "TokenKey=0123456789abcdef0123456789ABCDEF\n"
              "Interval=30\n"
              "Launch on Startup=0\n");
    // Edit returns no text if a pair could not be read back as written. A line break in the value
    // would start a line of its own, and a name with "=" would give "A=B=1", which reads as A with
    // the value "B=1".
    EXPECT_FALSE(SettingsFile::Edit("", {{"Port", "1\n[x]"}}).has_value()) << "no value may add a line";
    EXPECT_FALSE(SettingsFile::Edit("", {{"A=B", "1"}}).has_value());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsTest, AutostartEntryFollowsTheSwitch) {
    // The settings file has to exist before the switch is used: without it, SetAutostart(true)
    // creates no entry, as SetAutostartWithoutAKeyOnlyCreatesItSwitchedOff shows.
    settings.LoadAtStart();
    settings.SetAutostart(true);
    ASSERT_TRUE(autostart.Exists());
    const std::string entry = ReadSmallFile(autostart.Path()).value_or("");
    // The line ends on both sides pin the whole line, so an added argument would fail the check.
    // Exec is a command line and needs the quotes, while TryExec below is a plain path and has
    // none.
    EXPECT_NE(entry.find("\nExec=\"/opt/torvane alert/bin/torvane-alert\"\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("show"), std::string::npos) << "autostart starts hidden";
    // The icon theme name that the installation puts under share/icons/hicolor.
    EXPECT_NE(entry.find("\nIcon=torvane-alert\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=/opt/torvane alert/bin/torvane-alert\n"), std::string::npos) << entry;
    EXPECT_TRUE(settings.Load().launchOnStartup);

    // A second store on the same file and entry, with another program path. Switching on while an
    // entry exists must write it anew, or a moved program would keep starting from its old place.
    SettingsStore moved{file, autostart, "/usr/local/bin/torvane-alert"};
    moved.SetAutostart(true);
    EXPECT_NE(ReadSmallFile(autostart.Path()).value_or("").find("Exec=\"/usr/local/bin/torvane-alert\""),
              std::string::npos);

    settings.SetAutostart(false);
    EXPECT_FALSE(autostart.Exists());
    EXPECT_FALSE(settings.Load().launchOnStartup);
    settings.SetAutostart(false);  // deleting a missing entry is no error
    EXPECT_FALSE(settings.Load().launchOnStartup);
}

TEST_F(SettingsTest, AnEarlierEntryCountsAsOnAndIsReplaced) {
    // Only the earlier entry exists at first, and Exists already counts it. ReplaceLegacy writes
    // the entry at its own path and removes the earlier file. Its result tells whether there was
    // something to replace, so the second call returns false.
    const std::string legacy = dir.Path() + "/config/autostart/Kivo.desktop";
    ASSERT_TRUE(WriteFileAtomically(legacy, "[Desktop Entry]\nExec=/old/torvane-alert\n"));
    EXPECT_TRUE(autostart.Exists());
    EXPECT_TRUE(autostart.ReplaceLegacy("/usr/bin/torvane-alert"));
    EXPECT_FALSE(FileExists(legacy));
    EXPECT_NE(ReadSmallFile(autostart.Path()).value_or("").find("\nTryExec=/usr/bin/torvane-alert\n"),
              std::string::npos);
    EXPECT_FALSE(autostart.ReplaceLegacy("/usr/bin/torvane-alert")) << "once only";

    // Switched off while only the earlier entry exists: it goes too.
    ASSERT_TRUE(WriteFileAtomically(legacy, "[Desktop Entry]\n"));
    settings.LoadAtStart();
    settings.SetAutostart(false);
    // Exists looks at both places, so this one check covers the new entry and the earlier one.
    EXPECT_FALSE(autostart.Exists());
}

// The desktop start makes the box and the entry agree: the first start writes the entry the
// default promises; once a choice is stored, an entry removed or added by hand is followed.
TEST(SettleAutostart, TheStoredSwitchAndTheEntryAgreeFromTheFirstStart) {
    enum class Entry { None, Ours, Earlier };
    struct Case {
        const char* name;
        std::optional<std::string> settingsText;  // nothing: no file
        Entry entry;
        std::optional<std::string> storedAfter;  // "Launch on Startup" after the start
        bool entryAfter;
    };
    // One byte over the limit, which makes the file unreadable for the settings. As it is a single
    // comment character repeated, its content could not set anything either.
    const std::string oversized(SettingsFile::kMaxBytes + 1, '#');
    // Without a stored 0 or 1 the start writes the entry and stores 1; the text "on" is treated
    // the same way. With a stored choice the entry wins: 1 without an entry becomes 0, and 0 with
    // an entry becomes 1. Pairs that agree stay as they are. An unreadable file gets neither a
    // switch nor an entry.
    const Case cases[] = {
        {"fresh install", std::nullopt, Entry::None, "1", true},
        {"only a headless run before", "Port=6000\nInterval=10\n", Entry::None, "1", true},
        {"never chosen, entry there", "Port=6000\n", Entry::Ours, "1", true},
        {"never chosen, an earlier entry", "Port=6000\n", Entry::Earlier, "1", true},
        {"a value that reads as on", "Launch on Startup=on\n", Entry::None, "1", true},
        {"removed by hand", "Launch on Startup=1\n", Entry::None, "0", false},
        {"added by hand", "Launch on Startup=0\n", Entry::Ours, "1", true},
        {"switched off", "Launch on Startup=0\n", Entry::None, "0", false},
        {"switched on", "Launch on Startup=1\n", Entry::Ours, "1", true},
        {"unreadable file", oversized, Entry::None, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PosixFileStore files;
        SettingsFile file{files, dir.Path() + "/config/torvane-alert/settings.ini"};
        const std::string ours = dir.Path() + "/config/autostart/net.torvane.Alert.desktop";
        const std::string earlier = dir.Path() + "/config/autostart/Kivo.desktop";
        AutostartEntry autostart{files, ours, earlier};
        SettingsStore store{file, autostart, "/usr/bin/torvane-alert"};
        if (c.settingsText) {
            ASSERT_TRUE(WriteFileAtomically(file.Path(), *c.settingsText));
        }
        if (c.entry != Entry::None) {
            ASSERT_TRUE(WriteFileAtomically(c.entry == Entry::Ours ? ours : earlier, "[Desktop Entry]\n"));
        }

        // The second round shows that the result is stable. Had a fresh install stored 1 without
        // writing the entry, the next start would take the entry as removed by hand and store 0.
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start == 1 ? "first start" : "next start");
            store.SettleAutostart();
            const auto text = ReadSmallFile(file.Path(), 1 << 20);
            // Stays empty for the oversized file, which must not gain a stored switch. Loading
            // then falls back to the defaults, where launchOnStartup is on although no entry
            // exists; the last check in this loop allows for that.
            std::optional<std::string> stored;
            if (text && *text != oversized)
                stored = SettingsFile::Find(SettingsFile::Parse(*text), "Launch on Startup");
            EXPECT_EQ(stored, c.storedAfter);
            EXPECT_EQ(FileExists(ours), c.entryAfter);
            EXPECT_FALSE(FileExists(earlier));
            // What the box shows is what the engine loads.
            EXPECT_EQ(store.LoadAtStart().launchOnStartup, c.entryAfter || !c.storedAfter);
        }
        if (!c.settingsText) {
            EXPECT_EQ(ReadSmallFile(file.Path()), "Port=514\nInterval=10\nLaunch on Startup=1\n");
        }
        // Only an entry that the start wrote from nothing is checked for its program path. One
        // that the case put there is checked for its presence alone.
        if (c.entryAfter && c.entry == Entry::None) {
            EXPECT_NE(ReadSmallFile(ours).value_or("").find("\nExec=\"/usr/bin/torvane-alert\"\n"), std::string::npos);
        }
    }
}

// Where the entry or the switch cannot be written, the box never promises an entry.
TEST(SettleAutostart, NothingWrittenPromisesNothing) {
    TempDir dir;
    PosixFileStore files;
    SettingsFile file{files, dir.Path() + "/settings.ini"};
    // A regular file stands where the entry's directory should be, so the directory cannot be
    // made, not even by root. Removing write permission would not stop root.
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + "/autostart", "a file where a directory should be"));
    AutostartEntry blocked{files, dir.Path() + "/autostart/net.torvane.Alert.desktop"};
    SettingsStore store{file, blocked, "/usr/bin/torvane-alert"};
    store.SettleAutostart();
    EXPECT_FALSE(blocked.Exists());
    // The default would be on. Off therefore means that the failed attempt was noticed and the
    // switch no longer claims an entry.
    EXPECT_FALSE(store.LoadAtStart().launchOnStartup);

    // A read-only settings file (a service manager's credential) is never written; no entry.
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + "/credential", "Port=6000\n"));
    SettingsFile credential{files, dir.Path() + "/credential", true};
    AutostartEntry autostart{files, dir.Path() + "/config/autostart/net.torvane.Alert.desktop"};
    SettingsStore readOnly{credential, autostart, "/usr/bin/torvane-alert"};
    readOnly.SettleAutostart();
    EXPECT_FALSE(autostart.Exists());
    EXPECT_EQ(ReadSmallFile(credential.Path()), "Port=6000\n");
}

TEST_F(SettingsTest, SetAutostartWithoutAKeyOnlyCreatesItSwitchedOff) {
    // LoadAtStart has not run, so there is no settings file yet. The request to switch on then
    // ends with the switch off and no entry. After a LoadAtStart the same call creates the entry,
    // as in AutostartEntryFollowsTheSwitch.
    settings.SetAutostart(true);
    EXPECT_FALSE(autostart.Exists());
    EXPECT_FALSE(settings.Load().launchOnStartup);
}

TEST_F(SettingsTest, UnwritablePlaceFailsSilentlyAndRunsOnBuiltInValues) {
    // Both the settings file and the autostart entry lie below this regular file, so none of their
    // directories can be created.
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + "/blocker", "a file where a directory should be"));
    SettingsFile blocked(files, dir.Path() + "/blocker/torvane-alert/settings.ini");
    AutostartEntry blockedAutostart(files, dir.Path() + "/blocker/autostart/Kivo.desktop");
    SettingsStore s(blocked, blockedAutostart, "/bin/x");
    EXPECT_EQ(s.LoadAtStart(), Settings{});
    s.Store(PortAndInterval(6000, 30), {"Port", "Interval"});
    s.SetAutostart(true);
    // The calls above must return without harm, and the port 6000 must not live on in memory: a
    // store that kept it would give it back here.
    EXPECT_EQ(s.LoadAtStart(), Settings{});
}

// What the Advanced box stores comes back at the next start, beside the other lines, in a
// file only its owner reads; a value a hand edit got wrong is named (never its text) and
// leaves the value as it was.
TEST_F(SettingsTest, RouterValuesRoundTripAndMalformedOnesAreNamed) {
    ASSERT_TRUE(WriteFileAtomically(file.Path(), "; mine\nPort=6000\nCpuTail=07\n"));
    RouterValues chosen;
    // The key has 32 characters and the vector 16, as their rules ask. They contain "=", ";", "#"
    // and brackets on purpose: the line must be split at its first "=", and a comment sign inside
    // a value must not cut it or turn the line into a comment.
    chosen.tokenKey = "Our own = key; of 32 chars [ok]!";
    chosen.tokenIv = "#IV with 16 char";
    chosen.tokenSuffix = "0042";
    chosen.portFiller = "7305";
    ASSERT_TRUE(settings.SaveRouterValues(chosen));
    EXPECT_EQ(SettingsText(),
              "; mine\nPort=6000\nCpuTail=07\nTokenKey=Our own = key; of 32 chars [ok]!\n"
              "TokenIV=#IV with 16 char\nTokenSuffix=0042\nPortFiller=7305\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    RouterValues read;
    std::vector<std::string> malformed;
    settings.LoadRouterValues(read, &malformed);
    // SaveRouterValues left the file's CpuTail=07 alone and did not write the cpuTail of chosen.
    // The expected value therefore takes the 07 from the file.
    chosen.cpuTail = "07";
    EXPECT_EQ(read, chosen);
    EXPECT_TRUE(malformed.empty());

    // Each value is judged by itself: the vector is too short and the suffix contains a letter,
    // yet the good key, filler and tail around them are still taken.
    ASSERT_TRUE(WriteFileAtomically(file.Path(),
                                    "TokenKey=0123456789abcdef0123456789ABCDEF\nTokenIV=short\nTokenSuffix=12x4\n"
                                    "PortFiller=4321\nCpuTail=07\n"));
    RouterValues values;
    settings.LoadRouterValues(values, &malformed);
    EXPECT_EQ(values.tokenKey, "0123456789abcdef0123456789ABCDEF");
    EXPECT_EQ(values.tokenIv, RouterValues{}.tokenIv) << "wrong length keeps the default";
    EXPECT_EQ(values.tokenSuffix, "2715") << "not digits keeps the default";
    EXPECT_EQ(values.portFiller, "4321");
    EXPECT_EQ(values.cpuTail, "07");
    // Only the names are reported, in the order of the lines in the file, and the good values add
    // none.
    EXPECT_EQ(malformed, (std::vector<std::string>{"TokenIV", "TokenSuffix"}));
}

TEST(AutostartQuoting, FollowsTheDesktopEntryRules) {
    // Two layers of escaping meet here. The quoted argument puts a backslash before a quote,
    // backtick, dollar sign or backslash, and the entry's string format then doubles each
    // backslash. A dollar sign thus has two backslashes before it in the file, and one backslash
    // becomes four. The C++ literals double them once more. A percent sign is written twice, since
    // a single one begins a field code.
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
    // An entry's value is one line, so a path with a line break gets no result instead of a broken
    // entry.
    EXPECT_FALSE(QuoteExecArgument("/p/new\nline").has_value());
}

}  // namespace

namespace {

// Files written before RouterAddresses and NoticeStyle existed read as today's behaviour,
// and the new values are stored beside the old ones without disturbing them.
TEST_F(SettingsTest, RouterAddressesAndNoticeStyleDefaultToTodaysBehaviour) {
    // Missing and empty values give the same result. The style is case-sensitive: "desktop"
    // selects the desktop notice, while "Desktop" is unknown and falls back to the popup.
    struct Case {
        const char* file;  // nullptr: no file
        const char* routers;
        NoticeStyle style;
    } cases[] = {
        {nullptr, "", NoticeStyle::Popup},
        {"Port=514\nInterval=10\n", "", NoticeStyle::Popup},
        {"Port=514\nRouterAddresses=192.168.1.1, 10.0.0.1\nNoticeStyle=desktop\n", "192.168.1.1, 10.0.0.1",
         NoticeStyle::Desktop},
        {"NoticeStyle=Desktop\n", "", NoticeStyle::Popup},
        {"NoticeStyle=\nRouterAddresses=\n", "", NoticeStyle::Popup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
        // Removes the file of the case before, so that a case without a file really finds none.
        // The result is ignored because there is nothing to delete the first time.
        std::remove(file.Path().c_str());
        if (c.file != nullptr) {
            ASSERT_TRUE(WriteFileAtomically(file.Path(), c.file));
        }
        EXPECT_EQ(settings.Load().routerAddresses, c.routers);
        EXPECT_EQ(settings.Load().noticeStyle, c.style);
    }

    ASSERT_TRUE(WriteFileAtomically(file.Path(), "; mine\nPort=6000\nInterval=30\n"));
    Settings advanced;
    advanced.routerAddresses = "192.168.1.1";
    advanced.noticeStyle = NoticeStyle::Desktop;
    EXPECT_TRUE(settings.Store(advanced, {"RouterAddresses", "NoticeStyle"}));
    // advanced still holds the default port and interval, but Store was given only two keys. The
    // 6000 and 30 from the file must therefore survive.
    Settings expected = PortAndInterval(6000, 30);
    expected.routerAddresses = "192.168.1.1";
    expected.noticeStyle = NoticeStyle::Desktop;
    EXPECT_EQ(settings.LoadAtStart(), expected);
    // Storing defaults brings the two named keys back to their first state. The port stays 6000
    // although the Settings passed in says 514, because Port is not among the keys.
    EXPECT_TRUE(settings.Store(Settings{}, {"RouterAddresses", "NoticeStyle"}));
    EXPECT_EQ(settings.Load(), PortAndInterval(6000, 30));
    EXPECT_NE(SettingsText().find("; mine\n"), std::string::npos) << "comments stay";
}

}  // namespace
