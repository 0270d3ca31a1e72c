// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <future>
#include <memory>
#include <cstdio>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/DirectoryCheck.h"
#include "platform/posix/DisplayProbe.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/ProgramTrust.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixFileStore.h"
#include "platform/posix/PosixHostInfo.h"
#include "platform/posix/PosixUdpSocket.h"
#include "platform/posix/SystemClock.h"
#include "fakes/FakeSystem.h"
#include "settings/TempDir.h"
#include "intake/HostIdentity.h"
#include "firewall/PortCheck.h"

extern char** environ;

using namespace torvane;

namespace {

// A child process with its standard output on a pipe; ended by its own PID when the test ends.
struct ChildProcess {
    // The strings are taken by value because posix_spawnp wants writable char pointers, and these
    // must stay valid until it returns. If the pipe can't be made, pid stays -1 and out stays
    // null, and the destructor then does nothing.
    explicit ChildProcess(std::vector<std::string> argv) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child, in this order: the pipe's write end becomes its standard
        // output, then its copy of the read end is closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        // The call returns an error number instead of setting errno, and pid may hold anything
        // after a failure, so it is put back to -1.
        if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The stream takes over the read end, and fclose closes it later. The parent's write end
        // is already closed above, so a reader gets end of file once the child's side is gone.
        if (pid > 0)
            out = ::fdopen(fds[0], "r");
        else
            ::close(fds[0]);
    }
    ~ChildProcess() {
        // The check matters: kill with -1 would signal every process this user may signal. The
        // signal goes out before the wait, or a child that sleeps for 30 seconds would hold up the
        // test that long; the wait then reaps it.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        if (out != nullptr) std::fclose(out);
    }
    // A copy would signal and reap the same PID and close the same stream a second time.
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid = -1;
    FILE* out = nullptr;
};

TEST(HostIdentity, RealAdaptersGiveWellFormedTexts) {
    PosixNetworkInterfaces interfaces;
    PosixCpuId cpu;
    HostIdentity identity;
    const auto adapters = interfaces.ListAdapters();
    ASSERT_TRUE(adapters.has_value());
    for (const auto& adapter : *adapters)
        EXPECT_NE(adapter.name, "lo");
    // This runs before the skip below, so a host without adapters still puts an empty list through
    // the computation.
    ComputeHostIdentity(adapters, cpu.FeatureWordEdx(), "01", identity);
    if (adapters->empty()) GTEST_SKIP() << "no network adapter besides loopback";
    EXPECT_EQ(identity.macCode.size(), 12u);
    EXPECT_TRUE(identity.ipCode.empty() || identity.ipCode.size() == 8u);
    EXPECT_EQ(identity.cpuCode.size(), 10u);

    // Each address carries its prefix length, as iproute2 shows it ("inet 192.0.2.2/24").
    ChildProcess ip({"ip", "-o", "-4", "addr", "show"});
    if (ip.out == nullptr) GTEST_SKIP() << "no ip command";
    std::string shown;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, ip.out) != nullptr)
        shown += buffer;
    for (const auto& adapter : *adapters) {
        // The two lists run in parallel, entry i of one belonging to entry i of the other. A
        // mismatch has to stop the test here, before the loop indexes both.
        ASSERT_EQ(adapter.ipv4PrefixLength.size(), adapter.ipv4.size()) << adapter.name;
        for (std::size_t i = 0; i < adapter.ipv4.size(); ++i) {
            // The space at the end closes the number: without it a wrong prefix of 2 would be
            // found inside "/24".
            const std::string entry =
                "inet " + adapter.ipv4[i] + "/" + std::to_string(adapter.ipv4PrefixLength[i]) + " ";
            EXPECT_NE(shown.find(entry), std::string::npos) << entry << " not in:\n" << shown;
        }
    }
}

TEST(PortCheck, ParsesProcNetUdpAndIgnoresOwnSockets) {
    // Ports stand in hexadecimal after the colon: 0202 is 2 * 256 + 2 = 514, and 1582 is 4096 +
    // 1280 + 128 + 2 = 5506. The heading row must yield no endpoint.
    const char* table =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer "
        "drops\n"
        "  123: 00000000:0202 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 4242 2 "
        "0000000000000000 0\n"
        "  124: 0100007F:1582 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 777 2 "
        "0000000000000000 0\n";
    const auto endpoints = ParseProcNetUdp(table);
    ASSERT_EQ(endpoints.size(), 2u);
    EXPECT_EQ(endpoints[0].localPort, 514);
    EXPECT_EQ(endpoints[0].inode, 4242u);
    EXPECT_EQ(endpoints[1].localPort, 5506);

    test::FakeUdpTable fake;
    fake.endpoints = endpoints;
    // Port 514 is held by inode 4242, which isn't among our own yet, so it counts as someone
    // else's. Once 4242 is listed as own, the same table row no longer blocks the port.
    EXPECT_FALSE(PortIsFreeOfOthers(fake, 514));
    fake.own = {4242};
    EXPECT_TRUE(PortIsFreeOfOthers(fake, 514));
    EXPECT_TRUE(PortIsFreeOfOthers(fake, 6000));
    fake.endpoints.reset();
    EXPECT_TRUE(PortIsFreeOfOthers(fake, 5506)) << "an unreadable table counts as free";
}

TEST(PortCheck, RealTableTellsOwnSocketsFromOthers) {
    ProcUdpTable table;
    PosixUdpSocket mine;
    // Port 0 lets the kernel pick a free one, so the test can't collide with a port in use;
    // LocalPort then tells which it was.
    ASSERT_EQ(mine.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    EXPECT_TRUE(PortIsFreeOfOthers(table, mine.LocalPort()));
    // A socket held by another process.
    ChildProcess child({"python3", "-c",
                        "import socket,sys,time;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);"
                        "s.bind(('127.0.0.1',0));print(s.getsockname()[1],flush=True);time.sleep(30)"});
    ASSERT_NE(child.out, nullptr);
    int port = 0;
    // The child prints its port only after bind, so this blocking read also waits until the socket
    // is really held. The flush in the script is needed because Python buffers output to a pipe,
    // and the sleep keeps the socket open during the check.
    ASSERT_EQ(std::fscanf(child.out, "%d", &port), 1);
    EXPECT_FALSE(PortIsFreeOfOthers(table, port));
}

}  // namespace

TEST(DisplayChoice, WaylandThroughItsPluginElseXWaylandElseThePackageNamed) {
    // A Wayland socket that answers, in a runtime dir of our own.
    char dir[] = "/tmp/torvane-display-XXXXXX";
    // mkdtemp writes the final name over the X's, so dir has to be a writable array and not a
    // pointer to a literal.
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/wayland-test";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts the path to the field's size and always ends it with a zero byte, as bind
    // needs for a socket with a path.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 64), 0);  // never accepted: room for every probe

    // The cases fill env by position: the platform the user set, the Wayland display, the X
    // display and the runtime directory. An empty platform with no problem means that the user's
    // own choice stands; an empty one with a problem means that no display can be used.
    struct Case {
        const char* name;
        DisplayEnvironment env;
        bool plugin;
        std::string platform;
        bool problem;
    } cases[] = {
        {"Wayland with the plugin", {"", "wayland-test", "", dir}, true, "wayland", false},
        // A remote X display is trusted without a probe.
        {"Wayland without the plugin, XWayland", {"", "wayland-test", "xhost:0", dir}, false, "xcb", false},
        {"Wayland without the plugin or X", {"", "wayland-test", "", dir}, false, "", true},
        {"X only", {"", "", "xhost:0", dir}, false, "xcb", false},
        {"the user's platform is kept", {"offscreen", "wayland-test", "", dir}, false, "", false},
        {"nothing", {"", "", "", dir}, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DisplayChoice choice = ChooseDisplay(c.env, c.plugin);
        EXPECT_EQ(choice.platform, c.platform);
        EXPECT_EQ(!choice.problem.empty(), c.problem) << choice.problem;
    }
    // The index picks "Wayland without the plugin or X", so that row must stay third in the table.
    EXPECT_NE(ChooseDisplay(cases[2].env, false).problem.find("qt6-wayland"), std::string::npos);
    ::close(fd);
    ::unlink(path.c_str());
    ::rmdir(dir);
}

// The history's move from the data to the state directory: moved once, never lost, never
// over a file already there; across filesystems (/dev/shm is a tmpfs) by a synced copy.
TEST(MoveFileOnce, MovesOnceAndNeverOverwrites) {
    // The expected moved value serves three checks: what the call returns, which text the target
    // ends up with, and whether the source is gone.
    struct Case {
        const char* name;
        bool acrossFilesystems;
        bool targetExists;
        bool moved;
    } cases[] = {
        {"same filesystem", false, false, true},
        {"across filesystems", true, false, true},
        {"target already there", false, true, false},
    };
    struct stat shm {
    }, tmp{};
    // rename can't cross filesystems, and differing device numbers show that there are two. Where
    // /dev/shm is absent or on the same device as /tmp, that case is left out, since it would only
    // repeat the first.
    const bool haveShm = ::stat("/dev/shm", &shm) == 0 && ::stat("/tmp", &tmp) == 0 && shm.st_dev != tmp.st_dev;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.acrossFilesystems && !haveShm) continue;
        torvane::test::TempDir source;
        std::string targetRoot = source.Path();
        std::string shmDir;
        if (c.acrossFilesystems) {
            shmDir = "/dev/shm/torvane-test-XXXXXX";
            ASSERT_NE(::mkdtemp(shmDir.data()), nullptr);
            targetRoot = shmDir;
        }
        const std::string from = source.Path() + "/data/torvane-alert/history.txt";
        const std::string to = targetRoot + "/state/torvane-alert/history.txt";
        // Nothing here creates data/torvane-alert beforehand, so the call has to make the missing
        // directories itself.
        ASSERT_TRUE(torvane::WriteFileAtomically(from, "old\r\n"));
        if (c.targetExists) {
            ASSERT_TRUE(torvane::WriteFileAtomically(to, "new\r\n"));
        }
        EXPECT_EQ(torvane::MoveFileOnce(from, to), c.moved);
        EXPECT_EQ(torvane::ReadSmallFile(to).value_or(""), c.moved ? "old\r\n" : "new\r\n");
        EXPECT_EQ(torvane::FileExists(from), !c.moved);
        // A second call must refuse in each case: either the source has gone, or the target is
        // there.
        EXPECT_FALSE(torvane::MoveFileOnce(from, to));
        // source cleans up after itself, but the directory in /dev/shm was made by hand and has to
        // be removed by hand.
        if (!shmDir.empty()) std::system(("rm -rf '" + shmDir + "'").c_str());
    }
}

// A place for this user's files: a directory on the way that another user can write, or that
// is another user's, is named; a sticky one (like /tmp) holding our own entry is not.
TEST(UnsafeDirectory, NamesTheFirstDirectoryAnotherUserCanWrite) {
    const bool root = ::getuid() == 0;  // only root can hand a directory to another user
    constexpr uid_t kNobody = 65534;
    // Modes are octal; the leading 1 in 01777 is the sticky bit, which lets only an entry's owner,
    // the directory's owner or root rename or delete that entry. The rows with 0770 differ only in
    // whose group may write.
    struct Case {
        const char* name;
        mode_t parentMode, dirMode;
        bool otherGroup, dirOfNobody, needsRoot;
        const char* unsafe;  // which one is named: "", "parent" or "dir"
    } cases[] = {
        {"ours alone", 0700, 0700, false, false, false, ""},
        {"others may write it", 0700, 0777, false, false, false, "dir"},
        {"others may write the one above", 0777, 0700, false, false, false, "parent"},
        {"sticky above, our entry in it", 01777, 0700, false, false, false, ""},
        {"our own group may write it", 0700, 0770, false, false, false, ""},
        {"another group may write it", 0700, 0770, true, false, true, "dir"},
        {"another user's", 0700, 0700, false, true, true, "dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) continue;
        torvane::test::TempDir temp;
        const std::string parent = temp.Path() + "/parent";
        const std::string dir = parent + "/torvane-alert";
        ASSERT_TRUE(MakeDirectories(dir));
        // chmod sets the mode exactly, whereas a mode given to mkdir would be narrowed by the
        // process's umask and 0777 might never be reached.
        ASSERT_EQ(::chmod(dir.c_str(), c.dirMode), 0);
        ASSERT_EQ(::chmod(parent.c_str(), c.parentMode), 0);
        if (c.otherGroup || c.dirOfNobody) {
            // An id of -1 tells chown to leave that one as it is, so a case can change the owner
            // or the group alone.
            ASSERT_EQ(::chown(dir.c_str(), c.dirOfNobody ? kNobody : static_cast<uid_t>(-1),
                              c.otherGroup ? kNobody : static_cast<gid_t>(-1)),
                      0);
        }
        const std::string named = std::string(c.unsafe) == "dir"      ? dir
                                  : std::string(c.unsafe) == "parent" ? parent
                                                                      : "";
        const std::string problem = UnsafeDirectory(dir);
        // The message starts with the directory's path, so the text before the first space is
        // compared. An empty message has no space, substr then returns it whole, and it matches
        // the cases that expect no name.
        EXPECT_EQ(problem.substr(0, problem.find(' ')), named) << problem;
    }
}

// A link planted where a file of ours belongs is never opened, for reading or appending: the
// file it points at stays as it was.
TEST(OpenRegularFile, NeverFollowsALink) {
    torvane::test::TempDir temp;
    const std::string target = temp.Path() + "/someone-elses";
    const std::string link = temp.Path() + "/history.txt";
    ASSERT_TRUE(WriteFileAtomically(target, "theirs\n"));
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    for (const bool writable : {false, true}) {
        SCOPED_TRACE(writable ? "append" : "read");
        // errno is cleared first so that the value checked below can only come from this call. The
        // expected EINVAL is the function's own answer; open with O_NOFOLLOW reports a link as
        // ELOOP.
        errno = 0;
        EXPECT_EQ(OpenRegularFile(link, writable), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    PosixFileStore files;
    // It starts as the opposite of what is expected, so the check below fails if Open leaves it
    // untouched.
    OpenResult result = OpenResult::Opened;
    EXPECT_EQ(files.Open(link, OpenMode::AppendOrCreate, result), nullptr);
    EXPECT_EQ(result, OpenResult::NotRegular);
    EXPECT_EQ(ReadRegularFile(link, 100).status, ReadStatus::Unreadable);
    // Read through its real path, the target shows that neither append attempt reached it.
    EXPECT_EQ(ReadSmallFile(target).value_or(""), "theirs\n");
}

// The kernel's own route picks the address toward a router; nothing is sent.
TEST(NetworkInterfaces, LocalAddressTowardFollowsTheRoute) {
    PosixNetworkInterfaces interfaces;
    EXPECT_EQ(interfaces.LocalAddressToward("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(interfaces.LocalAddressToward("127.3.4.5"), "127.0.0.1");
    EXPECT_EQ(interfaces.LocalAddressToward("not an address"), "");
    EXPECT_EQ(interfaces.LocalAddressToward("0.0.0.0"), "127.0.0.1");
}

TEST(LocalTimeText, WritesTheZonesOffsetAtThatInstant) {
    // POSIX zone strings count west of Greenwich as positive, so "IST-5:30" lies east and is
    // written +05:30: 14:45:01 UTC becomes 20:15:01. The CET strings spell out their summer time
    // rule, from the last Sunday in March to the last in October, so one zone gives +02:00 in July
    // and +01:00 in December.
    struct Case {
        const char* zone;
        std::int64_t unix;
        const char* iso;
    } cases[] = {
        {"UTC0", 0, "1970-01-01T00:00:00+00:00"},
        {"IST-5:30", 1765809901, "2025-12-15T20:15:01+05:30"},
        {"NST3:30", 1767225599, "2025-12-31T20:29:59-03:30"},  // local is still the old year
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1751328000, "2025-07-01T02:00:00+02:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1765809901, "2025-12-15T15:45:01+01:00"},
    };
    const char* before = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer getenv returned; after the
    // loop, before is only compared with null.
    const std::string saved = before != nullptr ? before : "";
    SystemClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        const std::string iso = c.iso;
        EXPECT_EQ(LocalTimeText(clock, c.unix, TimeTextStyle::Iso8601), iso);
        // The other styles are cut from the ISO text: characters 0 to 9 are the date and the eight
        // from 11 on the time, so "2025-12-15T20:15:01+05:30" gives "2025-12-15 20:15:01".
        EXPECT_EQ(LocalTimeText(clock, c.unix, TimeTextStyle::DateTime), iso.substr(0, 10) + " " + iso.substr(11, 8));
        EXPECT_EQ(LocalTimeText(clock, c.unix, TimeTextStyle::Date), iso.substr(0, 10));
    }
    if (before != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Each way a child can end comes back as it happened, from children run at once: its exit
// status, the signal, a time-out (one that ignores SIGTERM ends by the SIGKILL after it), a
// program that does not start; what it wrote, cut at its bound; its input, its environment
// and nothing else; its own process group.
TEST(PosixChildProcesses, EachChildEndsAsItDidWithWhatItWrote) {
    // What code means depends on end: the exit status, the signal's number, the errno of the
    // failed start, or 0 after a time-out.
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        ChildResult::End end;
        int code;
        std::string output;
        std::string errors;
    } cases[] = {
        {"exit status",
         {"/bin/sh", "-c", "echo out; echo err >&2; exit 3"},
         ChildResult::End::Exited,
         3,
         "out\n",
         "err\n"},
        {"signal", {"/bin/sh", "-c", "kill -KILL $$"}, ChildResult::End::Signalled, SIGKILL, "", ""},
        {"no such program", {"/nonexistent/torvane-command"}, ChildResult::End::NotStarted, ENOENT, "", ""},
        {"ignores SIGTERM",
         {"/bin/sh", "-c", "trap '' TERM; while :; do sleep 0.1; done"},
         ChildResult::End::TimedOut,
         0,
         "",
         ""},
        // Field 5 of /proc/PID/stat is the process group; the environment is only what was given
        // (and the PWD the shell sets itself).
        {"input, environment, group",
         {"/bin/sh", "-c",
          "read line; set -- $(cat /proc/$$/stat); [ \"$5\" = $$ ] && echo \"$line $ONLY\"; env | grep -vc ^PWD="},
         ChildResult::End::Exited,
         0,
         "the alert given this\n2\n",
         ""},
    };
    PosixChildProcesses children;
    std::vector<std::future<ChildResult>> ends;
    for (const Case& c : cases) {
        // A promise can only be moved, so sharing it keeps the callback copyable and keeps the
        // promise alive after this turn of the loop ends.
        auto promise = std::make_shared<std::promise<ChildResult>>();
        ends.push_back(promise->get_future());
        // ONLY and PATH are the two variables that the last case counts, after leaving out PWD.
        // The time limit of 1 is what ends the child that ignores SIGTERM.
        children.Start({c.argv, {"ONLY=this", "PATH=/usr/bin:/bin"}, "the alert given\n", 1},
                       [promise](ChildResult result) { promise->set_value(std::move(result)); });
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // get waits for that child's callback, so results are matched to their cases whatever
        // order the children end in.
        const ChildResult result = ends[i].get();
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_FALSE(result.cut);
    }
    // The child writes more than is kept and must still exit with success, so dropping the surplus
    // may neither block it nor end it with SIGPIPE.
    const ChildResult flood = RunAndWait(children, {{"/bin/sh", "-c", "head -c 100000 /dev/zero"}, {}, "", 5});
    EXPECT_TRUE(flood.Succeeded());
    EXPECT_EQ(flood.output.size(), ChildResult::kKeptBytes);
    EXPECT_TRUE(flood.cut);
}

// A program to run is found in PATH's absolute directories only, links resolved; a file
// others may write is not trusted, nor one in a folder they may write.
TEST(ProgramTrust, FindsInPathAndTrustsOnlyWhatOthersCannotWrite) {
    test::TempDir dir;
    const std::string own = dir.Path() + "/own";
    ASSERT_TRUE(WriteFileAtomically(own, "#!/bin/sh\n", 0700));
    ASSERT_EQ(::symlink(own.c_str(), (dir.Path() + "/link").c_str()), 0);
    // The relative entry is passed over and the search goes on to the absolute one after it.
    EXPECT_EQ(FindProgram("own", "relative:" + dir.Path()), own);
    EXPECT_EQ(FindProgram("link", dir.Path()), own);
    // This PATH holds two empty entries and a dot. A shell would read each as the current
    // directory; here none of them may be searched.
    EXPECT_EQ(FindProgram("own", "::."), "");
    EXPECT_EQ(FindProgram(dir.Path() + "/missing", ""), "");
    char sh[PATH_MAX];
    // /bin/sh is often a link, and so may /bin be, so the expected path is resolved on the machine
    // instead of being written down.
    ASSERT_NE(::realpath("/bin/sh", sh), nullptr);
    EXPECT_EQ(FindProgram("sh", "/nonexistent:/bin"), sh);
    EXPECT_TRUE(TrustedFile(own));
    // 0702 adds just the write bit for others; that alone must turn the answer.
    ASSERT_EQ(::chmod(own.c_str(), 0702), 0);
    EXPECT_FALSE(TrustedFile(own));
    ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
    // The file's own mode is back to 0700, so only the folder can cause the refusal: whoever may
    // write there could put another file in its place.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    EXPECT_FALSE(TrustedFile(own));
    // With the folder closed again, the last check can fail for one reason only, that the file
    // doesn't exist.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0700), 0);
    EXPECT_FALSE(TrustedFile(dir.Path() + "/missing"));
}
