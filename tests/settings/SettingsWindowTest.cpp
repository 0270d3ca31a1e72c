// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QScreen>
#include <QtTest>
#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QMessageBox>
#include <QProcess>
#include <QTableWidget>
#include <QUdpSocket>

#include "settings/ui/AboutBox.h"
#include "settings/ui/AdvancedBox.h"
#include "settings/ui/SettingsWindow.h"
#include "app/AlertCommandSetup.h"
#include "app/DesktopShell.h"
#include "platform/qt/QtCallPoster.h"
#include "history/ui/ArchiveWindow.h"
#include "history/ui/HistoryDialog.h"
#include "gui/QtMessageBox.h"
#include "tools/RouterLines.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeSystem.h"
#include "fakes/FakeUdpSocket.h"
#include "fakes/RecordingNotifier.h"
#include "platform/qt/QtTimers.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/QtUdpSocket.h"
#include "platform/posix/Files.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileStore.h"
#include "settings/TempDir.h"
#include "firewall/dbus/FirewallCheck.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// What the window says while every installation's key is in use.
const char kBuiltInKeyNotice[] =
    "The built-in router key is in use: any sender on the network can forge alerts until the router's own key is "
    "set under Advanced.";

// The engine and its settings window with fakes around them; settings live in a temp dir.
struct Rig {
    // The body runs after all members are built, so file.Path() is valid here. An empty text
    // writes no file, which stands for a first start; a text puts the settings in place before
    // anything reads them. Nothing is running yet: engine, dlg and shell stay null until Start,
    // and a test uses that gap to change the fakes, archivePath, realSocket or firewall.
    explicit Rig(Language lang = Language::English, const std::string& settingsText = "") : language(lang) {
        if (!settingsText.empty()) WriteFileAtomically(file.Path(), settingsText);
    }
    // Started as the program starts them: the engine on the stored settings, then the window.
    void Start(bool hideAtStart = true, int portForThisRun = 0, std::function<bool()> trayProbe = nullptr) {
        // The engine comes first because the window and the shell below are both given a reference
        // to it. The choice between the fake socket and realSocket is made in this call and bound
        // as a reference, so setting realSocket after Start changes nothing. The same holds for
        // archivePath, which has to be filled before Start.
        engine = std::make_unique<AlertEngine>(
            EngineServices{.language = language,
                           .socket = realSocket != nullptr ? *realSocket : static_cast<IUdpSocket&>(socket),
                           .poster = poster,
                           .clock = clock,
                           .timers = timers,
                           .notifier = notifier,
                           .tray = tray,
                           .sound = sound,
                           .files = files,
                           .warnings = box,
                           .historyPath = dir.Path() + "/data/torvane-alert/Nimbrel_HistoryLog.txt",
                           .archivePath = archivePath,
                           .archiveRetention = {}});
        dlg = std::make_unique<SettingsWindow>(
            SettingsWindowServices{.language = language,
                                   .engine = *engine,
                                   .settings = settings,
                                   .udpTable = udpTable,
                                   .messageBox = box,
                                   .firewall = firewall,
                                   // As the program does it: the file read again, the engine reloaded on it.
                                   .reopenIntake =
                                       [this] {
                                           // False tells the window that the intake is still
                                           // closed. The warning is shown here, so a press of OK
                                           // on an unreadable file gives one more box and leaves
                                           // the typed values unused;
                                           // unreadableSettingsKeepTheIntakeClosedUntilRead counts
                                           // on both.
                                           if (settings.Unreadable()) {
                                               WarnAboutSettings("Settings_Read_Msg");
                                               return false;
                                           }
                                           engine->Reload(settings, 0);
                                           return true;
                                       }},
            hideAtStart);
        // The tray, sounds and boxes around the window, as the program builds them.
        shell = std::make_unique<DesktopShell>(
            DesktopShellServices{
                .language = language,
                .engine = *engine,
                .settings = settings,
                .sound = sound,
                .messageBox = box,
                .tray = tray,
                .applyNoticeStyle = [this](NoticeStyle style) { styles.push_back(style); },
                .archivePath = archivePath,
                .firewall = firewall,
                // As the program tests a command: on real children, back on the loop.
                .testCommand =
                    [this](const std::string& command, std::function<void(const std::string&)> done) {
                        // The typed command replaces the stored one in a local copy of the
                        // settings, and nothing is written back. Test can therefore run a command
                        // that was not accepted with OK, together with whatever else the settings
                        // file holds at that moment.
                        Settings stored = settings.Load();
                        stored.alertCommand = command;
                        TestCommandLine({language, children, poster}, stored, file.Path(), std::move(done));
                    },
                .commandChanged = [this] { ++commandChanges; }},
            *dlg);
        // Set before Open, so that the decision to hide at start already asks the test's probe.
        // Without a probe given, the window keeps the one it was built with.
        if (trayProbe) dlg->SetTrayProbe(std::move(trayProbe));
        // The engine starts while the argument is evaluated, thus before Open runs, and Open gets
        // the outcome of that start. By then the window and the shell exist, so a failed bind or
        // an unreadable file has a box and a tray to be reported through.
        shell->Open(engine->Start(settings, interfaces, cpu, portForThisRun));
        // Calls posted during the start wait in the event queue. Running them here lets a test
        // check the window and the tray directly after Start.
        QCoreApplication::processEvents();
    }
    std::string Stored() const { return ReadSmallFile(file.Path()).value_or("<none>"); }
    // Finds a widget at any depth by object name and type. It returns null when the name or the
    // type does not fit, and most callers dereference the result at once, so renaming a widget in
    // the window means renaming it here too. It needs dlg, so it is for use after Start.
    template <class T>
    T* Child(const char* name) const {
        return dlg->findChild<T*>(name);
    }
    // click() runs the button's slots before it returns and does nothing on a disabled button. The
    // events processed afterwards carry out what those slots posted.
    void Click(const char* button) {
        Child<QPushButton>(button)->click();
        QCoreApplication::processEvents();
    }

    // Members are built in the order they are declared, and the paths below are made from this
    // directory, so it has to stay ahead of file and autostart. Being first, it is also destroyed
    // last, when nothing of the rig uses the files any more.
    TempDir dir;
    LanguageTable language;
    PosixFileStore files;
    SettingsFile file{files, dir.Path() + "/torvane-alert/settings.ini"};
    AutostartEntry autostart{files, dir.Path() + "/autostart/Kivo.desktop"};
    // Warns as the program does: through the language table, with the file's path, into the box.
    void WarnAboutSettings(const char* key) {
        box.Show(language.GetText("Warn_Title"), SettingsWarningText(language, key, file.Path()),
                 MessageIcon::Exclamation);
    }
    // The callback reaches box, which is declared further down and so built later. It may be
    // called only once the whole rig exists.
    SettingsStore settings{file, autostart, "/usr/bin/torvane-alert",
                           [this](const char* key) { WarnAboutSettings(key); }};
    RouterValues router;  // what the simulated router signs with
    FakeClock clock;
    FakeUdpSocket socket;
    IUdpSocket* realSocket = nullptr;  // used instead of the fake when set
    FakeInterfaces interfaces;
    FakeCpu cpu;
    FakeUdpTable udpTable;
    RecordingSound sound;
    RecordingMessageBox box;
    RecordingTray tray;
    QtTimers timers;
    RecordingNotifier notifier;
    std::vector<NoticeStyle> styles;
    FirewallCheck* firewall = nullptr;
    std::string archivePath;  // none kept unless set before Start
    QtCallPoster poster;
    PosixChildProcesses children;  // reports to the poster, so it goes first
    int commandChanges = 0;
    // Destruction runs in reverse order: the shell, then the window, then the engine, and after
    // them the children, the poster and the fakes. Each of these three holds references to things
    // above it, so a new member that the engine uses belongs above this line.
    std::unique_ptr<AlertEngine> engine;
    std::unique_ptr<SettingsWindow> dlg;
    std::unique_ptr<DesktopShell> shell;  // gone before the window
};

// The Advanced box, opened from the window's button.
AdvancedBox* OpenAdvanced(Rig& rig) {
    // The click leaves the box open and returns, so the box can be looked up right away. The
    // result is null if it did not open; the tests check for that before using it.
    rig.Click("advancedButton");
    return rig.dlg->findChild<AdvancedBox*>();
}
// Entries are named after their rule with "Edit" appended: the rule TokenKey has the entry
// TokenKeyEdit. The result is null for a rule that the box gives no entry.
QLineEdit* RouterEntry(const AdvancedBox* box, const char* name) {
    return box->findChild<QLineEdit*>(QString(name) + "Edit");
}
// Goes through the same rule table as the program, reading each value through the rule's member
// pointer, so a new rule with an entry is filled without a change here. Rules without an entry are
// passed over. The text is only typed in; a test still has to press OK.
void FillRouterValues(const AdvancedBox* box, const RouterValues& values) {
    for (const RouterValueRule& rule : kRouterValueRules)
        if (QLineEdit* entry = RouterEntry(box, rule.name)) entry->setText(QString::fromStdString(values.*rule.member));
}
// Values of a router of our own, with the characters a settings file could trip over.
RouterValues OwnRouterValues() {
    // The key is exactly 32 characters long and the vector exactly 16, as their rules demand. The
    // equals sign, semicolon, brackets and leading # all mean something in an ini-like file, so
    // reading them back unchanged shows that values are stored literally. Members not set here
    // keep their built-in values.
    RouterValues own;
    own.tokenKey = "Our own = key; of 32 chars [ok]!";
    own.tokenIv = "#IV with 16 char";
    own.tokenSuffix = "4821";
    own.portFiller = "7305";
    return own;
}

// A private bus with the stand-in firewalld on it, started with `options`; its calls are
// read from its output.
struct StandInFirewalld {
    QProcess daemon, service;
    QString address;
    QStringList calls;

    bool Start(const QStringList& options) {
        const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (dbusDaemon.isEmpty()) return false;
        // With --nofork the daemon stays this QProcess's own child, so the kill in the destructor
        // reaches it. --print-address=1 writes the bus address to standard output, where it is
        // read as the first line.
        daemon.start(dbusDaemon, {"--session", "--nofork", "--print-address=1"});
        if (!daemon.waitForReadyRead(10000)) return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        service.setProcessEnvironment(env);
        service.start(QStringLiteral(STAND_IN_FIREWALLD), options);
        return WaitFor(QStringLiteral("ready"));
    }
    // Lets the program's calls of the next 100 ms arrive, then reads what the stand-in printed.
    void Settle() {
        // This wait turns the event loop, which lets the program send its pending calls. The reads
        // below block without turning it, and stop once 50 ms pass with no new output. That makes
        // Settle the step to take before checking that a call was not made.
        QTest::qWait(100);
        // canReadLine is asked as well because output may already lie in the buffer, in which case
        // waitForReadyRead would wait for more and report nothing.
        while (service.waitForReadyRead(50) || service.canReadLine())
            while (service.canReadLine())
                calls << QString::fromUtf8(service.readLine()).trimmed();
    }
    // Waits until the stand-in has printed a call holding `call`.
    bool WaitFor(const QString& call) {
        // The match is a substring of any call collected so far, so a call that arrived before
        // WaitFor counts too. The wait ends after about 5 seconds, and the last line reports
        // whether the call was seen.
        QElapsedTimer timer;
        timer.start();
        while (calls.filter(call).isEmpty() && timer.elapsed() < 5000) {
            // The program's answers come on this thread's event loop: keep it turning.
            QTest::qWait(20);
            while (service.canReadLine())
                calls << QString::fromUtf8(service.readLine()).trimmed();
        }
        return !calls.filter(call).isEmpty();
    }
    ~StandInFirewalld() {
        service.kill();
        service.waitForFinished(5000);
        daemon.kill();
        daemon.waitForFinished(5000);
    }
};

// eth7 (192.0.2.9) and wlan3 (198.51.100.4) with routes to 192.0.2.1 and 198.51.100.1; ifb0
// has no IPv4 address, receives nothing from the router and is never asked about.
void RoutedInterfaces(Rig& rig) {
    rig.interfaces.adapters =
        std::vector<NetworkAdapter>{{"eth7", {}, {"192.0.2.9"}}, {"ifb0", {}, {}}, {"wlan3", {}, {"198.51.100.4"}}};
    rig.interfaces.routes = {{"198.51.100.1", "198.51.100.4"}, {"192.0.2.1", "192.0.2.9"}};
}

// A signed alert from `sender`, taken in: the engine knows it as its router then.
void SignedLineFrom(Rig& rig, const std::string& sender) {
    // The time comes from the rig's fake clock, the one the engine reads too, so the signature and
    // the line carry a time the engine takes as current.
    const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
    rig.socket.Arrive(sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(rig.router, now), {})), sender);
    // The address becomes known some time after the datagram arrives, so the comparison is
    // repeated until it holds or times out. On failure the macro leaves this helper only, not the
    // test that called it.
    QTRY_COMPARE(rig.engine->RouterAddresses(), std::vector<std::string>{sender});
}

// ufw enabled with no rule for the port: the firewall panel shows its note at once.
void UfwBlocks(Rig& rig) {
    // The paths imitate /etc below the temp dir. They have effect only for a FirewallCheck that is
    // given rig.dir.Path() as its root, as the tests calling this do.
    for (const char* dir : {"/etc", "/etc/ufw"})
        QVERIFY(QDir().mkpath(QString::fromStdString(rig.dir.Path() + dir)));
    WriteFileAtomically(rig.dir.Path() + "/etc/ufw/ufw.conf", "ENABLED=yes\n");
    // The file exists and is empty: ufw is on and its rules name no port, which counts as
    // blocking.
    WriteFileAtomically(rig.dir.Path() + "/etc/ufw/user.rules", "");
}

// The application's font at 14 points while it lives.
struct LargeFont {
    // The member before has its initializer run ahead of this body, so it holds the font from
    // before the change. Widgets made later take the large font; a test therefore creates this
    // object before its rigs, and it outlives them.
    LargeFont() {
        QFont large = before;
        large.setPointSizeF(14.0);
        QApplication::setFont(large);
    }
    ~LargeFont() { QApplication::setFont(before); }
    const QFont before = QApplication::font();
};

// The text a widget shows, for the texts checked to be whole.
QString ShownText(const QWidget* widget) {
    // QAbstractButton covers push buttons, check boxes and radio buttons alike. Other widgets,
    // such as line edits and tables, give an empty string, which makes CheckTextsShownWhole pass
    // over them.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) return list->currentText();
    return {};
}

// Each shown label, check box, radio, button and list of `window` (not of a box opened over
// it) is drawn in the application's font size, is at least as large as its size hint (a
// wrapped label: as high as its width needs) and lies inside the window.
void CheckTextsShownWhole(QWidget* window, const QString& where) {
    // rect() is in the window's own coordinates, starting at 0,0; each widget's position is mapped
    // to the same coordinates below before the two are compared.
    const QRect inside = window->rect();
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QString text = ShownText(widget);
        // Boxes opened over the window are its children, so findChildren returns their widgets as
        // well; window() tells them apart, as each box is its own window. isVisibleTo leaves out
        // optional lines that are hidden at the moment.
        if (text.isEmpty() || widget->window() != window || !widget->isVisibleTo(window)) continue;
        const QString what = where + ": " + widget->objectName() + " \"" + text + "\"";
        // A font set in pixels reports a point size of -1, so it fails here as well: it would not
        // follow the application's font.
        QVERIFY2(widget->font().pointSizeF() >= QApplication::font().pointSizeF(), qPrintable(what + " font"));
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (label != nullptr && label->wordWrap()) {
            // A wrapped label's size hint assumes a width of the label's own choosing. What counts
            // is the height the text needs at the width the layout really gave it.
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(what + " wrapped"));
        } else {
            // The larger of the two hints is taken for width and height separately: hints of 80x20
            // and 60x24 ask for 80x24.
            const QSize hint = widget->sizeHint().expandedTo(widget->minimumSizeHint());
            QVERIFY2(widget->width() >= hint.width() && widget->height() >= hint.height(),
                     qPrintable(what + QString(" %1x%2 < %3x%4")
                                           .arg(widget->width())
                                           .arg(widget->height())
                                           .arg(hint.width())
                                           .arg(hint.height())));
        }
        const QRect at(widget->mapTo(window, QPoint(0, 0)), widget->size());
        // Like the checks above, a failure here returns from this helper only. Callers ask
        // QTest::currentTestFailed() before going on.
        QVERIFY2(inside.contains(at), qPrintable(what + " outside its window"));
    }
}

// The question on the panel's line, its buttons instead of Open port, nothing changed while
// it waits; then the answer.
void AnswerThePublicQuestion(Rig& rig, StandInFirewalld& firewalld, const QString& sender, bool yes) {
    // Both outcomes share the checks up to the click. Since this is a helper, a check that fails
    // ends it before the click, and the calling test has to look at currentTestFailed().
    auto* yesButton = rig.Child<QPushButton>("openPublicYesButton");
    auto* noButton = rig.Child<QPushButton>("openPublicNoButton");
    // The question appears after the program has asked firewalld for the zone, which takes replies
    // over the bus, so its coming is polled for. The two checks after it can be immediate, as the
    // buttons change together.
    QTRY_VERIFY(yesButton->isVisibleTo(rig.dlg.get()));
    QVERIFY(noButton->isVisibleTo(rig.dlg.get()) &&
            !rig.Child<QPushButton>("openPortButton")->isVisibleTo(rig.dlg.get()));
    QCOMPARE(rig.Child<QLabel>("firewallNote")->text(),
             "The interface toward the router is in the firewalld zone public, meant for "
             "untrusted networks. Open the port there, for the router alone, at " +
                 sender + "?");
    // Settle first gives a call made too early the time to arrive; without it the check below
    // could pass simply because the call was still on its way. The filter matches the runtime and
    // the permanent form of addRichRule.
    firewalld.Settle();
    QVERIFY(firewalld.calls.filter("addRichRule").isEmpty());
    (yes ? yesButton : noButton)->click();
}

}  // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests that need an engine build their own Rig with its own temp dir,
// so they share no settings or history and can be added or moved freely. They drive real widgets
// by object name and check the engine, the stored file and the recording fakes.
class SettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsListeningAndHidesIntoTheTray() {
        Rig rig;
        // With no settings file and the default arguments this is a first start that hides: the
        // port is 514 and no warning is due.
        rig.Start();
        QCOMPARE(rig.socket.openedPort, 514);
        QCOMPARE(rig.dlg->IsHidden(), true);
        QVERIFY(!rig.dlg->isVisible());
        QCOMPARE(std::count(rig.tray.calls.begin(), rig.tray.calls.end(), "CreateTrayIcon"), 1);
        QVERIFY(rig.tray.menuEnabled == true);
        // The title, under it where the program listens, and that the built-in key lets anyone forge.
        QCOMPARE(rig.tray.tooltip, std::string("ZeravPro Alert Notice Setting\nListening on UDP 514; last alert: none "
                                               "yet\n") +
                                       kBuiltInKeyNotice);
        // One sound for the whole start. restoreSoundsOnlyWhileHiddenAndUnminimises builds on this
        // count.
        QCOMPARE(rig.sound.played, std::vector<std::string>{"tada.wav"});
        QCOMPARE(rig.dlg->windowTitle(), QString("ZeravPro Alert Notice Setting"));
        // The first start writes exactly these two defaults. The whole text is compared, so a
        // further key written at start would fail here.
        QCOMPARE(rig.Stored(), std::string("Port=514\nInterval=10\n"));
        QVERIFY(rig.box.shown.empty());
    }

    void portForThisRunIsUsedButNotStored() {
        Rig rig(Language::English, "Port=6000\nInterval=30\n");
        // The first argument asks for hiding at start, the second is the port for this run. 7000
        // is opened and shown in the entry, while the file keeps its 6000.
        rig.Start(1, 7000);
        QCOMPARE(rig.socket.openedPort, 7000);
        QCOMPARE(rig.Child<QLineEdit>("portEdit")->text(), QString("7000"));
        QCOMPARE(rig.Stored(), std::string("Port=6000\nInterval=30\n"));
    }

    void withoutATrayHostTheWindowStaysAndClosingMinimises() {
        // Declared before the rig because the window keeps a probe that refers to it. Changing the
        // variable plays the part of a tray host that comes and goes.
        bool trayUp = false;
        Rig rig;
        rig.Start(1, 0, [&trayUp] { return trayUp; });
        // The hide at start waits for the tray host's answer, then gives up hiding.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.Child<QLabel>("noTrayLine")->isHidden(), 5000);
        QVERIFY(rig.dlg->isVisible());
        QCOMPARE(rig.dlg->IsHidden(), false);
        QVERIFY(rig.Child<QLabel>("noTrayLine")->isVisible());
        QCOMPARE(rig.Child<QLabel>("noTrayLine")->text(), QString("No system tray: closing minimises."));
        // Without a tray, close() must leave the window reachable. A minimised window still counts
        // as visible in Qt, which is what the checks after this rely on.
        rig.dlg->close();
        QCoreApplication::processEvents();
        QVERIFY2(rig.dlg->isVisible(), "closing without a tray must not hide the window");
        QCOMPARE(rig.dlg->IsHidden(), false);

        // A tray host comes up: the line and the Exit button go, closing hides into the tray.
        trayUp = true;
        // Changing trayUp alone tells the window nothing. This call makes it ask the probe again
        // and adjust the line, the Exit button and what closing does.
        rig.dlg->OnTrayHostChanged();
        QVERIFY(rig.Child<QLabel>("noTrayLine")->isHidden());
        QVERIFY(!rig.Child<QPushButton>("exitButton")->isVisible());
        rig.dlg->close();
        QCoreApplication::processEvents();
        QCOMPARE(rig.dlg->IsHidden(), true);
        QVERIFY(!rig.dlg->isVisible());

        // It goes away again while we are hidden in it: the window comes back.
        trayUp = false;
        rig.dlg->OnTrayHostChanged();
        QVERIFY(!rig.Child<QLabel>("noTrayLine")->isHidden());
        QVERIFY(rig.dlg->isVisible());
        QCOMPARE(rig.dlg->IsHidden(), false);
        // Exit does not end the program by itself: the window emits exitRequested and whoever is
        // connected acts on it. The spy takes that place, so the test runs on.
        QSignalSpy ended(rig.dlg.get(), &SettingsWindow::exitRequested);
        rig.Click("exitButton");
        QCOMPARE(ended.count(), 1);
    }

    void startedWithShowStaysVisible() {
        Rig rig;
        rig.Start(0);
        QCOMPARE(rig.dlg->IsHidden(), false);
        QVERIFY(rig.dlg->isVisible());
    }

    void chineseTableGivesChineseMenuAndTexts() {
        Rig rig(Language::Chinese);
        rig.Start();
        QCOMPARE(rig.Child<QPushButton>("cancelButton")->text(), QString::fromUtf8("取消"));
        // Item 0 of the interval list is the one for no filter, shown as NONE in English.
        QCOMPARE(rig.Child<QComboBox>("intervalList")->itemText(0), QString::fromUtf8("无"));
    }

    void panelShowsStoredValues_data() {
        // Each row gives a settings text and what the panel must show for it. "minutes" is the
        // text of the threshold list, which is filled even while the check is off and the list
        // disabled.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("timeCheck");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("listed interval") << "Port=6000\nInterval=30\n"
                                         << "6000"
                                         << "30" << false << "10";
        // The clock check as stored; a threshold the list does not offer reads as 10.
        QTest::newRow("clock check on") << "Port=6000\nInterval=30\nTimeCheck=1\nTimeCheckMinutes=30\n"
                                        << "6000"
                                        << "30" << true << "30";
        // 7 is no item of the threshold list, so 10 is shown instead. This row has no Interval
        // either, which reads as no filter.
        QTest::newRow("clock check off, odd threshold") << "Port=6000\nTimeCheck=0\nTimeCheckMinutes=7\n"
                                                        << "6000"
                                                        << "NONE" << false << "10";
        // Of the values tried here only 1 switches the check on: "yes" reads as off. The threshold
        // is read independently of that, so the stored 1 minute is still shown.
        QTest::newRow("clock check not 1") << "Port=6000\nTimeCheck=yes\nTimeCheckMinutes=1\n"
                                           << "6000"
                                           << "NONE" << false << "1";
        QTest::newRow("no filter") << "Port=6000\nInterval=0\n"
                                   << "6000"
                                   << "NONE" << false << "10";
        // 15 is no item of the list, but the search accepts an item that begins with the stored
        // digits, and 150 does. setupKeepsAnUnmatchedIntervalAndStoresAPrefixMatch shows what OK
        // makes of this.
        QTest::newRow("prefix of an item") << "Port=6000\nInterval=15\n"
                                           << "6000"
                                           << "150" << false << "10";
        // No item begins with 5, so nothing is selected and the list's text is empty. The engine
        // still runs with 5.
        QTest::newRow("unlisted interval") << "Port=6000\nInterval=5\n"
                                           << "6000"
                                           << "" << false << "10";
        // A file without Interval means no filter, unlike a missing file, for which a first start
        // stores 10.
        QTest::newRow("interval missing") << "Port=6000\n"
                                          << "6000"
                                          << "NONE" << false << "10";
    }
    void panelShowsStoredValues() {
        QFETCH(QString, stored);
        QFETCH(QString, port);
        QFETCH(QString, interval);
        QFETCH(bool, timeCheck);
        QFETCH(QString, minutes);
        Rig rig(Language::English, stored.toStdString());
        rig.Start();
        QCOMPARE(rig.Child<QLineEdit>("portEdit")->text(), port);
        QCOMPARE(rig.Child<QComboBox>("intervalList")->currentText(), interval);
        QCOMPARE(rig.Child<QCheckBox>("timeCheckBox")->isChecked(), timeCheck);
        QCOMPARE(rig.Child<QComboBox>("timeCheckList")->isEnabled(), timeCheck);
        QCOMPARE(rig.Child<QComboBox>("timeCheckList")->currentText(), minutes);
        // The panel and the engine must agree, so the clock check is compared in the engine as
        // well as in its box.
        QCOMPARE(rig.engine->Panel().timeCheck.m_enabled, timeCheck);
        QVERIFY2(rig.Stored() == stored.toStdString(), "showing the panel stores nothing");
    }

    void setupRefusesAPortOutsideTheRange_data() {
        QTest::addColumn<QString>("typed");
        // A row needs a name that can be printed, so the empty text is listed as "empty". The five
        // texts are above the range, below it, not a number, negative and missing.
        for (const char* typed : {"70000", "0", "abc", "-5", ""})
            QTest::newRow(*typed != '\0' ? typed : "empty") << QString(typed);
    }
    void setupRefusesAPortOutsideTheRange() {
        QFETCH(QString, typed);
        Rig rig(Language::English, "Port=6000\nInterval=30\n");
        rig.Start(0);
        rig.Child<QLineEdit>("portEdit")->setText(typed);
        // A second, valid change is made next to the bad port. The engine still having
        // alertNotices on afterwards shows that a refusal applies nothing at all, not just
        // everything but the port.
        rig.Child<QCheckBox>("alertBox")->setChecked(false);
        rig.Click("okButton");
        QCOMPARE(rig.box.shown.size(), size_t(1));
        QCOMPARE(rig.box.shown[0].text, std::string("Please enter a UDP port from 1 to 65535."));
        QCOMPARE(rig.engine->Panel().port, 6000);
        QCOMPARE(rig.socket.openedPort, 6000);
        QCOMPARE(rig.engine->Panel().alertNotices, true);
        QCOMPARE(rig.Stored(), std::string("Port=6000\nInterval=30\n"));
        QVERIFY(rig.dlg->isVisible());
    }

    // Switches written by hand show as the engine runs with them, and OK keeps them so.
    void panelShowsTheStoredSwitches() {
        Rig rig(Language::English, "Port=6000\nInterval=10\nAlertNotices=0\nBlockNotices=0\nLaunch on Startup=0\n");
        rig.Start(0);
        QVERIFY(!rig.Child<QCheckBox>("alertBox")->isChecked());
        QVERIFY(!rig.Child<QCheckBox>("blockBox")->isChecked());
        QVERIFY(!rig.Child<QCheckBox>("runAtStartupBox")->isChecked());
        // The file says nothing about sound, and a switch that is not stored shows as on.
        QVERIFY(rig.Child<QCheckBox>("soundBox")->isChecked());
        rig.Click("okButton");
        QCOMPARE(rig.engine->Panel().alertNotices, false);
        QCOMPARE(rig.engine->Panel().blockNotices, false);
        QCOMPARE(rig.engine->Panel().launchOnStartup, false);
        // OK writes the file anew and must carry the two hand-written switches over; losing them
        // would turn the notices on at the next start.
        QVERIFY(rig.Stored().find("AlertNotices=0\nBlockNotices=0\n") != std::string::npos);
        QVERIFY(!rig.autostart.Exists());
    }

    void setupAppliesAndStoresEverythingThenHides() {
        Rig rig;
        rig.Start(0);
        // The digits at the front count and the rest is dropped, so this is taken as 5514. Text
        // with no leading digits, such as "abc", is refused by the test above.
        rig.Child<QLineEdit>("portEdit")->setText("5514abc");
        rig.Child<QComboBox>("intervalList")->setCurrentIndex(0);
        rig.Child<QCheckBox>("alertBox")->setChecked(false);
        rig.Child<QCheckBox>("soundBox")->setChecked(false);
        rig.Click("okButton");
        QCOMPARE(rig.engine->Panel().port, 5514);
        QCOMPARE(rig.socket.openedPort, 5514);
        QCOMPARE(rig.engine->Panel().interval, 0);
        QCOMPARE(rig.engine->Panel().alertNotices, false);
        QCOMPARE(rig.engine->Panel().blockNotices, true);
        QCOMPARE(rig.engine->SoundOn(), false);
        // The exact text shows what OK stores in a fresh rig: the interval NONE as 0, the clock
        // check with its threshold, and the startup entry. Alerts and sound were switched off in
        // the engine, but no line is written for them here.
        QCOMPARE(rig.Stored(),
                 std::string("Port=5514\nInterval=0\nTimeCheck=0\nTimeCheckMinutes=10\nLaunch on Startup=1\n"));
        QVERIFY(rig.autostart.Exists());
        QCOMPARE(rig.dlg->IsHidden(), true);
        QVERIFY(rig.box.shown.empty());

        // A second rig with its own temp dir takes the stored text as its file, which stands for
        // the next start of the program.
        Rig again(Language::English, rig.Stored());
        again.Start();
        QCOMPARE(again.Child<QComboBox>("intervalList")->currentText(), QString("NONE"));
        QCOMPARE(again.socket.openedPort, 5514);
    }

    void setupWithTheSamePortLeavesAnOpenSocketAlone() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        rig.Start(0);
        // The fake notes the port of each open. Clearing the note makes a new open visible: it
        // stays 0 if OK left the socket alone.
        rig.socket.openedPort = 0;
        rig.Click("okButton");
        QCOMPARE(rig.socket.openedPort, 0);
        QCOMPARE(rig.dlg->IsHidden(), true);

        // One that failed to open is tried again.
        Rig failed(Language::English, "Port=6000\nInterval=10\n");
        // The fake refuses the bind but still notes the port it was asked for, so 6000 appearing
        // again after OK proves the new attempt even though that one fails too.
        failed.socket.openResult = SocketError::AddressInUse;
        failed.Start(0);
        failed.socket.openedPort = 0;
        failed.Click("okButton");
        QCOMPARE(failed.socket.openedPort, 6000);
    }

    void setupKeepsAnUnmatchedIntervalAndStoresAPrefixMatch() {
        Rig five(Language::English, "Port=6000\nInterval=5\n");
        five.Start(0);
        five.Click("okButton");
        // With nothing selected in the list, OK leaves the interval as it was, so a value written
        // by hand survives.
        QCOMPARE(five.engine->Panel().interval, 5);
        QCOMPARE(five.Stored().find("Interval=5\n") != std::string::npos, true);

        Rig fifteen(Language::English, "Port=6000\nInterval=15\n");
        fifteen.Start(0);
        fifteen.Click("okButton");
        // Here the list did show something, 150 for the stored 15, and OK takes what is shown. The
        // interval changes although the user touched nothing.
        QCOMPARE(fifteen.engine->Panel().interval, 150);
    }

    void timeCheckBoxActsAtOnceAndSetupAppliesItsThreshold() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        rig.Start(0);
        QCOMPARE(rig.engine->Panel().timeCheck.m_enabled, false);
        // click() is used where other tests call setChecked, as this box acts like a user's click
        // does: the engine and the file change without OK.
        rig.Child<QCheckBox>("timeCheckBox")->click();
        QCOMPARE(rig.engine->Panel().timeCheck.m_enabled, true);
        QVERIFY(rig.Child<QComboBox>("timeCheckList")->isEnabled());
        QVERIFY2(rig.Stored().find("TimeCheck=1\nTimeCheckMinutes=10\n") != std::string::npos,
                 "the box is kept at once");
        // Item 1 is 5 minutes. The engine keeps 10 until OK, although the box next to the list has
        // already taken effect.
        rig.Child<QComboBox>("timeCheckList")->setCurrentIndex(1);
        // only SETUP applies the threshold
        QCOMPARE(rig.engine->Panel().timeCheck.m_minutes, 10);
        rig.Click("okButton");
        QCOMPARE(rig.engine->Panel().timeCheck.m_minutes, 5);
        QVERIFY(rig.Stored().find("TimeCheck=1\nTimeCheckMinutes=5\n") != std::string::npos);

        // The next start runs with it and shows it as kept.
        Rig again(Language::English, rig.Stored());
        again.Start(0);
        QCOMPARE(again.engine->Panel().timeCheck.m_enabled, true);
        QCOMPARE(again.engine->Panel().timeCheck.m_minutes, 5);
        QVERIFY(again.Child<QCheckBox>("timeCheckBox")->isChecked());
        QCOMPARE(again.Child<QComboBox>("timeCheckList")->currentText(), QString("5"));
        // Switching off is just as immediate: the engine and the file change together, with no OK
        // in between.
        again.Child<QCheckBox>("timeCheckBox")->click();
        QCOMPARE(again.engine->Panel().timeCheck.m_enabled, false);
        QVERIFY(again.Stored().find("TimeCheck=0\n") != std::string::npos);
    }

    void cancelRevertsBoxesAndPortAndHides() {
        // Startup is stored as off here, against the default of on, so a Cancel that went back to
        // defaults in place of the stored values would be noticed.
        Rig rig(Language::English, "Port=6000\nInterval=10\nLaunch on Startup=0\n");
        rig.Start(0);
        QVERIFY(!rig.Child<QCheckBox>("runAtStartupBox")->isChecked());
        rig.Child<QCheckBox>("alertBox")->setChecked(false);
        rig.Child<QLineEdit>("portEdit")->setText("7000");
        rig.Child<QComboBox>("timeCheckList")->setCurrentIndex(0);  // a threshold not applied
        // Cancel puts the widgets back to what the engine runs with. The checks read the widgets
        // after hiding, because the same widgets are shown the next time the window opens.
        rig.Click("cancelButton");
        QCOMPARE(rig.Child<QComboBox>("timeCheckList")->currentText(), QString("10"));
        QVERIFY2(!rig.Child<QCheckBox>("runAtStartupBox")->isChecked(), "as stored, never switched on by Cancel");
        QVERIFY(rig.Child<QCheckBox>("alertBox")->isChecked());
        QCOMPARE(rig.Child<QLineEdit>("portEdit")->text(), QString("6000"));
        QCOMPARE(rig.engine->Panel().alertNotices, true);
        QCOMPARE(rig.dlg->IsHidden(), true);
    }

    void keysAndCloseHideInsteadOfEnding() {
        Rig rig;
        rig.Start(0);
        QSignalSpy ended(rig.dlg.get(), &SettingsWindow::exitRequested);
        // Return must not act as OK: the window stays visible and is not marked hidden. Escape,
        // next, hides it in the way closing does.
        QTest::keyClick(rig.dlg.get(), Qt::Key_Return);
        QVERIFY(rig.dlg->isVisible());
        QCOMPARE(rig.dlg->IsHidden(), false);
        QTest::keyClick(rig.dlg.get(), Qt::Key_Escape);
        QCOMPARE(rig.dlg->IsHidden(), true);
        QVERIFY(!rig.dlg->isVisible());
        // Escape has hidden the window, so it is brought back before close() is tried. The spy's
        // count at the end covers all three ways.
        rig.shell->RestoreWindow();
        rig.dlg->close();
        QCOMPARE(rig.dlg->IsHidden(), true);
        QCOMPARE(ended.count(), 0);
    }

    void restoreSoundsOnlyWhileHiddenAndUnminimises() {
        Rig rig;
        rig.Start(0);
        // Minimised by the window manager: Alert... brings it back, without the restore sound.
        rig.dlg->showMinimized();
        rig.shell->RestoreWindow();
        QVERIFY(!(rig.dlg->windowState() & Qt::WindowMinimized));
        // The only sound so far is the one from the start, so restoring a minimised window has
        // added none.
        QCOMPARE(rig.sound.played.size(), size_t(1));
        rig.dlg->HideToTray();
        rig.shell->RestoreWindow();
        QCOMPARE(rig.sound.played.back(), std::string("start.wav"));
        QVERIFY(rig.dlg->isVisible());
        // The tray menu is disabled while the window is up and enabled while it is hidden; the
        // start test checks the other side.
        QVERIFY(rig.tray.menuEnabled == false);
        QCOMPARE(rig.dlg->IsHidden(), false);
    }

    void showMainShowsButKeepsTheHiddenFlag() {
        Rig rig;
        rig.Start();
        // BringToFront shows the window without ending the hidden state, so the flag and the tray
        // menu stay as they were. RestoreWindow is the call that clears them.
        rig.dlg->BringToFront();
        QVERIFY(rig.dlg->isVisible());
        QCOMPARE(rig.dlg->IsHidden(), true);
        QVERIFY(rig.tray.menuEnabled == true);
    }

    void bindFailuresAtStartAreNamed_data() {
        QTest::addColumn<int>("error");
        // The column holds a key of the language table, not the text, so a reworded message needs
        // no change here.
        QTest::addColumn<QString>("key");
        QTest::newRow("port in use") << static_cast<int>(SocketError::AddressInUse) << "Port_Msg";
        QTest::newRow("privileged port") << static_cast<int>(SocketError::AccessDenied) << "Port_Denied_Msg";
        QTest::newRow("privileged port, right given up")
            << static_cast<int>(SocketError::NeedsRestart) << "Port_Restart_Msg";
        QTest::newRow("other failure") << static_cast<int>(SocketError::Other) << "Port_Fail_Msg";
    }
    void bindFailuresAtStartAreNamed() {
        QFETCH(int, error);
        QFETCH(QString, key);
        Rig rig;
        // Set before Start so that the first open already fails with this error.
        rig.socket.openResult = static_cast<SocketError>(error);
        rig.Start();
        QCOMPARE(rig.box.shown.size(), size_t(1));
        QCOMPARE(rig.box.shown[0].text, rig.language.GetText(key.toStdString()));
        QCOMPARE(rig.box.shown[0].title, std::string("Warning"));
        // The program runs on, its window shown: the warning points the user "here".
        QCOMPARE(rig.dlg->IsHidden(), false);
        QVERIFY(rig.dlg->isVisible());
        // Independent of the row: both messages about a denied port, in both languages, must carry
        // the command that sets it right, since a translation could easily lose it.
        for (const char* denied : {"Port_Denied_Msg", "Port_Denied_Headless_Msg"})
            for (Language lang : {Language::English, Language::Chinese})
                QVERIFY(LanguageTable(lang).GetText(denied).find("sudo dpkg-reconfigure torvane-alert") !=
                        std::string::npos);
    }

    void setupOnAPortHeldElsewhereWarnsAndStaysVisible() {
        Rig rig;
        rig.Start(0);
        // The table of UDP sockets and the bind result both say that 6000 is taken, so the warning
        // is due whichever of the two the window asks first.
        rig.udpTable.endpoints = std::vector<UdpEndpoint>{{6000, 99}};
        rig.socket.openResult = SocketError::AddressInUse;
        rig.Child<QLineEdit>("portEdit")->setText("6000");
        rig.Click("okButton");
        QCOMPARE(rig.box.shown.size(), size_t(1));
        QCOMPARE(rig.box.shown[0].text, std::string("The UDP port has been used, please change another port."));
        QVERIFY(rig.dlg->isVisible());
        QVERIFY2(rig.Stored().find("Port=6000") != std::string::npos, "stored before the check, as ever");
    }

    void setupOnAPortWeMayNotBindWarnsAndStaysVisible() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        rig.Start(0);
        // Changed after Start, so the port 6000 opened normally and only the open made by OK is
        // denied.
        rig.socket.openResult = SocketError::AccessDenied;
        rig.Child<QLineEdit>("portEdit")->setText("514");
        rig.Click("okButton");
        QCOMPARE(rig.box.shown.size(), size_t(1));
        QCOMPARE(rig.box.shown[0].text, rig.language.GetText("Port_Denied_Msg"));
        QVERIFY(rig.dlg->isVisible());
    }

    void answersIdentityQueriesWithTheHostIdentity() {
        Rig rig;
        rig.Start();
        const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
        // The query is signed with rig.router, the values the simulated router uses. The query is
        // kept because CheckAnswer needs it along with the answer.
        const std::string query = sim::IdentityQuery(sim::SignedHead(rig.router, now));
        rig.socket.Arrive(sim::SyslogText(16, now, query), "192.168.1.1");
        QCoreApplication::processEvents();
        QCOMPARE(rig.socket.sent.size(), size_t(1));
        // The checked text begins at the fifth byte of the datagram; the first four are not part
        // of what CheckAnswer takes.
        const std::string text(rig.socket.sent[0].bytes.begin() + 4, rig.socket.sent[0].bytes.end());
        const auto check = sim::CheckAnswer(rig.router, query, text);
        QVERIFY(check.tokenOk);
        QCOMPARE(check.payload, std::string("C0A8010A001A2B3C"));
        QCOMPARE(rig.engine->Identity().cpuCode, std::string("FFFBEBBF01"));
    }

    // A click on a notice, as the pop-up and the notification hand it on: History opens with
    // that alert selected, not the newer one; the tray then asks for attention no longer and
    // its tooltip counts nothing; a message's notice opens History as it is.
    void aClickedNoticeOpensItsAlertInHistory_data() {
        QTest::addColumn<Language>("lang");
        // The expected text starts with the count and a space in both languages, and the test
        // relies on that when it cuts off the first two characters later.
        QTest::addColumn<QString>("unseenText");
        QTest::newRow("English") << Language::English << "2 unseen alerts";
        QTest::newRow("Chinese") << Language::Chinese << "2 条未查看的警报";
    }
    void aClickedNoticeOpensItsAlertInHistory() {
        QFETCH(Language, lang);
        QFETCH(QString, unseenText);
        Rig rig(lang, "Port=6000\nInterval=10\n");
        // The path has to be set before Start, as the engine receives it when it is built. An
        // empty path, the rig's default, keeps no archive.
        rig.archivePath = rig.dir.Path() + "/state/archive/alerts.sqlite3";
        rig.Start();
        // The archive is opened in the background, so alerts are sent only once it is in use;
        // otherwise the unseen count could miss them.
        QTRY_VERIFY(rig.engine->ArchiveKept());
        const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
        // Slammer is sent first and is thus the older alert. Opening its notice must select it
        // although Nimda is newer, so a window that merely selects the latest row fails.
        for (const char* name : {"Slammer", "Nimda"}) {
            sim::AlertFields fields;
            fields.name = name;
            rig.socket.Arrive(sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(rig.router, now), fields)));
            QCoreApplication::processEvents();
        }
        QCOMPARE(rig.notifier.shown.size(), size_t(2));
        QTRY_COMPARE(rig.engine->Unseen(), std::int64_t{2});
        QVERIFY(rig.tray.attention);
        QVERIFY2(rig.tray.tooltip.find(unseenText.toStdString()) != std::string::npos, rig.tray.tooltip.c_str());

        // The recorded notice is handed back as a click would do it. It carries what the shell
        // needs to find its alert again.
        rig.shell->OpenNotice(rig.notifier.shown[0].notice);
        // By name: the window has no meta-object of its own to be found by.
        auto* archive = static_cast<ArchiveWindow*>(rig.dlg->findChild<QWidget*>("ArchiveWindow"));
        QVERIFY(archive != nullptr);
        QVERIFY(archive->isVisible());
        // The row is looked up in the background. SelectedRow may be read once Selecting has
        // ended.
        QTRY_VERIFY(!archive->Selecting());
        QVERIFY(archive->SelectedRow() != nullptr);
        QCOMPARE(archive->SelectedRow()->name, std::string("Slammer"));
        QTRY_COMPARE(rig.engine->Unseen(), std::int64_t{0});
        QVERIFY(!rig.tray.attention);
        // mid(2) drops the "2 " and leaves "unseen alerts", so a tooltip with any count left in it
        // fails, not only one that still says 2.
        QVERIFY(rig.tray.tooltip.find(unseenText.mid(2).toStdString()) == std::string::npos);

        // An empty notice belongs to no alert. The window already open is used again and lists
        // both rows, with no new selection asked for.
        rig.shell->OpenNotice(Notice{});
        QTRY_COMPARE(archive->Model().rowCount(), 2);
        QVERIFY(archive->isVisible());
    }

    void alertsBecomeNoticesHistoryLinesAndRecalls() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        rig.Start();
        const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
        sim::AlertFields fields;
        fields.name = "Slammer";
        rig.socket.Arrive(sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(rig.router, now), fields)));
        QCoreApplication::processEvents();
        QCOMPARE(rig.notifier.shown.size(), size_t(1));
        QCOMPARE(rig.notifier.shown[0].title, std::string("AI/AV Alert Notice"));
        QVERIFY(rig.notifier.shown[0].text.find("\"Slammer\".") != std::string::npos);
        QCOMPARE(rig.tray.icon, TrayImage::Alert);
        QCOMPARE(rig.sound.played.back(), std::string("ding.wav"));
        QCOMPARE(rig.engine->History().Entries().size(), size_t(1));
        // The history is written on another thread; FlushHistory waits for it, so the file read
        // next is complete.
        rig.engine->FlushHistory();
        const std::string file =
            ReadSmallFile(rig.dir.Path() + "/data/torvane-alert/Nimbrel_HistoryLog.txt").value_or("");
        QVERIFY(file.find("][Slammer][H][") != std::string::npos);

        // A recall from the tray shows the last alert once more and puts the plain icon back, as
        // the alert has now been looked at.
        rig.engine->RecallFromTray();
        QCOMPARE(rig.notifier.shown.size(), size_t(2));
        QCOMPARE(rig.tray.icon, TrayImage::Main);

        Rig again(Language::English, "Port=6000\nInterval=10\n");
        // The log must be in place before Start, which is when the engine reads it. The one entry
        // afterwards shows that what the program writes can be read back by it.
        WriteFileAtomically(again.dir.Path() + "/data/torvane-alert/Nimbrel_HistoryLog.txt", file);
        again.Start();
        QCOMPARE(again.engine->History().Entries().size(), size_t(1));
    }

    void unreadableSettingsKeepTheIntakeClosedUntilRead() {
        Rig rig;
        // The text is 10 + 1 + 70000 + 1 = 70012 bytes, more than the settings reader accepts. Its
        // first line is a valid port, so the closed intake below shows that the file is refused
        // whole and not used in part.
        const std::string big = "Port=6000\n#" + std::string(70000, 'x') + "\n";
        WriteFileAtomically(rig.file.Path(), big);
        // A directory at the log's path makes reading the history fail as well. Both problems must
        // be reported, the settings first, which the order of the two boxes checks.
        MakeDirectories(rig.dir.Path() + "/data/torvane-alert/Nimbrel_HistoryLog.txt");
        // Hiding is asked for, yet the window must stay up, because a hidden window would leave
        // the closed intake unnoticed.
        rig.Start(true);
        const std::string named = SettingsWarningText(rig.language, "Settings_Read_Msg", rig.file.Path());
        QVERIFY(named.find(rig.file.Path()) != std::string::npos);
        QCOMPARE(rig.socket.openedPort, std::uint16_t(0));
        QVERIFY(rig.engine->IntakeClosed());
        QVERIFY2(rig.dlg->isVisible(), "a closed intake is not hidden in the tray");
        QCOMPARE(rig.box.shown.size(), size_t(2));
        QCOMPARE(rig.box.shown[0].text, named);
        QCOMPARE(rig.box.shown[1].text, rig.language.GetText("Fail_to_readfile"));
        const QString status = rig.Child<QLabel>("statusLine")->text();
        QVERIFY2(status.contains(QString::fromStdString(rig.file.Path())), qPrintable(status));
        QCOMPARE(rig.engine->StatusText().find("reason: settings unreadable\n") != std::string::npos, true);

        // OK reads the file again and takes nothing typed while it cannot be read.
        rig.Child<QLineEdit>("portEdit")->setText("5514");
        rig.Click("okButton");
        QCOMPARE(rig.socket.openedPort, std::uint16_t(0));
        QCOMPARE(rig.box.shown.size(), size_t(3));
        QCOMPARE(rig.box.shown[2].text, named);
        // The limit is raised to 1 MiB here because the file is beyond the usual one. Comparing
        // the whole text shows that OK did not overwrite a file it could not read.
        QCOMPARE(ReadSmallFile(rig.file.Path(), 1 << 20).value_or(""), big);
        QVERIFY(!rig.autostart.Exists());

        // Readable again: OK opens the intake on the file's own port and shows it.
        WriteFileAtomically(rig.file.Path(), "Port=6000\nInterval=10\n");
        // With the file readable, OK takes 6000 from it and not the 5514 still in the entry, and
        // the entry is set to match.
        rig.Click("okButton");
        QVERIFY(!rig.engine->IntakeClosed());
        QCOMPARE(rig.socket.openedPort, std::uint16_t(6000));
        QCOMPARE(rig.Child<QLineEdit>("portEdit")->text(), QString("6000"));
        QVERIFY(!rig.Child<QLabel>("statusLine")->text().contains(QString::fromStdString(rig.file.Path())));
    }

    void historyWriteFailureWarnsOnce() {
        Rig rig;
        // A plain file where the directory belongs makes creating the log fail for any user, also
        // for one whom file permissions would not stop.
        WriteFileAtomically(rig.dir.Path() + "/data", "a file where the data directory should be");
        rig.Start();
        const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
        // Two alerts mean two failed writes, of which one may warn. Both alerts still reach the
        // history in memory and the notifier, so a full or broken disk costs no notice.
        for (const char* name : {"one", "two"}) {
            sim::AlertFields fields;
            fields.name = name;
            rig.socket.Arrive(sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(rig.router, now), fields)));
            QCoreApplication::processEvents();
        }
        QCOMPARE(rig.engine->History().Entries().size(), size_t(2));
        // The writer thread's warning reaches the window through its event queue.
        rig.engine->FlushHistory();
        QCoreApplication::processEvents();
        QCOMPARE(rig.box.shown.size(), size_t(1));
        QCOMPARE(rig.box.shown[0].text, rig.language.GetText("History_Write_Msg"));
        QCOMPARE(rig.notifier.shown.size(), size_t(2));
    }

    void okReopensAPortThatFailedToOpen() {
        QUdpSocket holder;
        // Port 0 lets the system choose a free port, so the test does not depend on a fixed one.
        // The holder keeps it bound, and the program's own open must fail.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
        const quint16 port = holder.localPort();
        QtUdpSocket real;  // outlives the engine, whose intake thread reads it to the end
        Rig rig(Language::English, "Port=" + std::to_string(port) + "\nInterval=10\n");
        rig.realSocket = &real;
        rig.Start(0);
        QCOMPARE(rig.box.shown.size(), size_t(1));
        QCOMPARE(rig.box.shown[0].text, rig.language.GetText("Port_Msg"));

        // Still held: OK tries again, warns again and keeps the window up.
        rig.Click("okButton");
        QCOMPARE(rig.box.shown.size(), size_t(2));
        QCOMPARE(rig.box.shown[1].text, rig.language.GetText("Port_Msg"));
        QVERIFY(rig.dlg->isVisible());

        // With the port free, the next OK succeeds: no further box appears and the window hides,
        // in contrast to the attempt before.
        holder.close();
        rig.Click("okButton");
        QCOMPARE(rig.box.shown.size(), size_t(2));
        QCOMPARE(rig.dlg->IsHidden(), true);
        // Binding the same port from outside is the proof that the program holds it, as no fake is
        // there to note the open.
        QUdpSocket late;
        QVERIFY2(!late.bind(QHostAddress::AnyIPv4, port), "the program listens on the freed port now");

        // Open: the same port again leaves the socket alone.
        rig.shell->RestoreWindow();
        rig.Click("okButton");
        QCOMPARE(rig.box.shown.size(), size_t(2));
        QCOMPARE(rig.dlg->IsHidden(), true);
    }

    void historyCommandOpensTheHistoryWindowOnTheLiveHistory() {
        Rig rig;
        // One entry from an earlier run lies in the log before the start; the alert sent below is
        // added while the program runs. The window must list the two together.
        WriteFileAtomically(rig.dir.Path() + "/data/torvane-alert/Nimbrel_HistoryLog.txt",
                            "2026-12-15 09:00:00][2026-12-15 08:59:58][1001][Worm][Slammer][H][10.0.0.9][10.0.0.2]"
                            "[Block\r\n");
        rig.Start();
        const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
        sim::AlertFields fields;
        fields.name = "Blaster";
        rig.socket.Arrive(sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(rig.router, now), fields)));
        QCoreApplication::processEvents();

        rig.shell->ShowHistory();
        auto* history = rig.dlg->findChild<HistoryDialog*>();
        QVERIFY(history != nullptr);
        QVERIFY(history->isVisible());
        // A window run with exec() would be the active modal widget and hold the caller. Here
        // ShowHistory has to return so that alerts go on being taken in.
        QVERIFY2(QApplication::activeModalWidget() == nullptr, "the History window holds no event loop");
        QCOMPARE(history->windowTitle(), QString("History"));
        QCOMPARE(history->List()->rowCount(), 2);
        // The newest entry is in row 0, and column 4 holds the alert's name. The list thus runs
        // opposite to the engine's Entries, where the first alert comes first.
        QCOMPARE(history->List()->item(0, 4)->text(), QString("Blaster"));
        QCOMPARE(history->List()->item(1, 4)->text(), QString("Slammer"));
        rig.shell->ShowHistory();
        QCOMPARE(rig.dlg->findChildren<HistoryDialog*>().size(), 1);  // one at a time

        // Alerts go on while it is open, and its refresh lists them.
        fields.name = "Nimda";
        rig.socket.Arrive(sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(rig.router, now), fields)));
        QCoreApplication::processEvents();
        QCOMPARE(rig.notifier.shown.size(), size_t(2));
        // An open window is not changed by a new alert; the refresh reads the history again and
        // puts the newest on top.
        history->Refresh();
        QCOMPARE(history->List()->item(0, 4)->text(), QString("Nimda"));
        history->close();
        // The closed window is deleted later from the event loop, so its disappearance is polled
        // for.
        QTRY_VERIFY(rig.dlg->findChild<HistoryDialog*>() == nullptr);
    }

    // Every window and box, in both languages at the application's font of 14 points (and
    // under QT_SCALE_FACTOR=1.5 in its second run), shows each text whole: every label, box
    // and button is drawn in that font, is as large as its text asks and lies inside its
    // window. The optional lines (no tray host, the built-in key, the firewall) are shown too.
    void everyTextIsShownWhole() {
        // Created before any rig, since widgets take the application's font when they are made,
        // and released after the last one is gone.
        const LargeFont large;
        for (Language lang : {Language::English, Language::Chinese}) {
            Rig rig(lang, "Port=6000\nInterval=10\n");
            UfwBlocks(rig);
            // No connection is registered under this name, so the check has no bus to ask and goes
            // by the ufw files that UfwBlocks wrote, which brings up the firewall panel without
            // waiting.
            FirewallCheck check(QDBusConnection(QStringLiteral("no-bus")), rig.interfaces, rig.files, rig.dir.Path());
            rig.firewall = &check;
            rig.Start(false);
            // The probe is replaced after the start here, so OnTrayHostChanged is needed to make
            // the window ask it and show the no-tray line with the Exit button.
            rig.dlg->SetTrayProbe([] { return false; });
            rig.dlg->OnTrayHostChanged();
            QVERIFY(rig.Child<QPushButton>("exitButton")->isVisibleTo(rig.dlg.get()));
            QVERIFY(rig.Child<QLabel>("routerKeyLine")->isVisibleTo(rig.dlg.get()));
            QVERIFY(rig.Child<QWidget>("firewallPanel")->isVisibleTo(rig.dlg.get()));
            rig.shell->ShowAdvanced();
            rig.shell->ShowAbout();
            rig.shell->ShowHistory();
            ArchiveWindow archive(rig.language, rig.dir.Path() + "/archive.db");
            archive.show();
            const QString language = lang == Language::Chinese ? "Chinese" : "English";
            // By name, as the windows name themselves.
            for (QWidget* window : {static_cast<QWidget*>(rig.dlg.get()), rig.Child<QWidget>("advancedBox"),
                                    rig.Child<QWidget>("aboutBox"), rig.Child<QWidget>("HistoryDialog"),
                                    static_cast<QWidget*>(&archive)}) {
                QVERIFY(window != nullptr);
                // Sizes are final once the window has been shown and its layout has run; measuring
                // earlier would judge widths from before that.
                QVERIFY(QTest::qWaitForWindowExposed(window));
                QCoreApplication::processEvents();
                CheckTextsShownWhole(window, language + " " + window->objectName());
                // A failure inside the helper returns to this loop only. Leaving here keeps the
                // first bad text as the reported one.
                if (QTest::currentTestFailed()) return;
            }
        }
    }

    // The firewalld panel's note with Open port, then its question with Yes and No, at 14
    // points in both languages.
    void firewalldPanelTextsAreShownWhole() {
        const LargeFont large;
        for (Language lang : {Language::English, Language::Chinese}) {
            StandInFirewalld firewalld;
            if (!firewalld.Start({"--bind", "wlan3/home"}))
                QSKIP("dbus-daemon or the stand-in firewalld did not start");
            Rig rig(lang, "Port=6000\nInterval=10\n");
            RoutedInterfaces(rig);
            // Connections are known by name throughout the process, and connecting again under a
            // used name returns the earlier one. The name differs per language because each round
            // has its own bus.
            FirewallCheck check(
                QDBusConnection::connectToBus(firewalld.address, QStringLiteral("fit%1").arg(static_cast<int>(lang))),
                rig.interfaces, rig.files, rig.dir.Path());
            rig.firewall = &check;
            rig.Start(0);
            const QString language = lang == Language::Chinese ? "Chinese" : "English";
            QTRY_VERIFY(rig.Child<QPushButton>("openPortButton")->isVisibleTo(rig.dlg.get()));
            CheckTextsShownWhole(rig.dlg.get(), language + " Open port");
            SignedLineFrom(rig, "192.0.2.1");
            rig.Click("openPortButton");
            QTRY_VERIFY(rig.Child<QPushButton>("openPublicYesButton")->isVisibleTo(rig.dlg.get()));
            QCoreApplication::processEvents();
            CheckTextsShownWhole(rig.dlg.get(), language + " question");
            if (QTest::currentTestFailed()) return;
        }
    }

    // A warning never holds the event loop, and one still open is not stacked a second time.
    void warningsAreShownWithoutANestedLoopOnePerKind() {
        // Counts visible top-level windows by object name, so boxes of other kinds do not matter
        // and a closed box that is still waiting for deletion is not counted.
        auto openBoxes = [] {
            int n = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "warningBox" && w->isVisible()) ++n;
            return n;
        };
        {
            // The inner scope ends while one box of each text is open. The count of 0 after it
            // shows that the boxes go with the object that showed them.
            QtMessageBox boxes;
            boxes.Show("Warning", "first", MessageIcon::Exclamation);
            QVERIFY(QApplication::activeModalWidget() == nullptr);
            // The same text while its box is open adds nothing. A different text is another kind
            // and gets a box of its own, which makes two.
            boxes.Show("Warning", "first", MessageIcon::Exclamation);
            QCOMPARE(openBoxes(), 1);
            boxes.Show("Warning", "second", MessageIcon::Error);
            QCOMPARE(openBoxes(), 2);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->objectName() == "warningBox")
                    QCOMPARE(box->textFormat(), Qt::PlainText);
            // Only the box saying "first" is accepted. One box remains, and showing "first" again
            // opens a new one because nothing with that text is open any more.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->text() == "first") box->accept();
            QTRY_COMPARE(openBoxes(), 1);
            boxes.Show("Warning", "first", MessageIcon::Exclamation);
            QCOMPARE(openBoxes(), 2);  // shown again once closed
        }
        QTRY_COMPARE(openBoxes(), 0);
    }

    void qtOwnTextsFollowTheChineseTable() {
        QCOMPARE(InstallQtTranslations(QString()), nullptr);
        const auto translator = InstallQtTranslations(QStringLiteral("zh_CN"));
        QVERIFY2(translator != nullptr, "qtbase_zh_CN.qm is installed (qt6-translations-l10n)");
        // Made after the translator is installed, as the button texts are looked up when the box
        // is built.
        QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
        // A translator stays in force for the whole application. It is taken out before its owner
        // deletes it, and the tests after this one get Qt's English texts back.
        QCoreApplication::removeTranslator(translator.get());
    }

    void aboutShowsItsTextsAndSoundsAfterClosing() {
        Rig rig;
        rig.Start(0);
        rig.shell->ShowAbout();
        auto* about = rig.dlg->findChild<AboutBox*>();
        QVERIFY(about != nullptr);
        QVERIFY2(QApplication::activeModalWidget() == nullptr, "the About box holds no event loop");
        const QString title = about->windowTitle();
        QString version;
        if (const auto* label = about->findChild<QLabel*>("nameLabel")) version = label->text();
        // What is seen while the box is open is collected first and compared after it has closed,
        // so a wrong text does not leave the box open behind a failed test.
        const std::string soundWhileOpen = rig.sound.played.back();
        rig.shell->ShowAbout();
        QCOMPARE(rig.dlg->findChildren<AboutBox*>().size(), 1);  // one at a time
        auto* ok = about->findChild<QPushButton*>("okButton");
        const bool okFound = ok != nullptr;
        // The box is closed in either case. A missing button is reported by the okFound check
        // further down and does not end the test at a null pointer.
        if (ok != nullptr)
            ok->click();
        else
            about->reject();
        QCOMPARE(title, QString("About Zorera Zirov Torvane Alert"));
        QCOMPARE(version, QString("Torvane Alert 1.1.0"));
        QCOMPARE(soundWhileOpen, std::string("tada.wav"));
        QVERIFY(okFound);
        // The sound comes on closing: while the box was open the last one played was still that of
        // the start.
        QCOMPARE(rig.sound.played.back(), std::string("menu-command.wav"));
        QTRY_VERIFY(rig.dlg->findChild<AboutBox*>() == nullptr);
    }

    // Over a window at any edge of the screen, each box opens with its frame inside the screen's
    // free area, in both languages.
    void boxesOpenInsideTheScreen() {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        for (const Language lang : {Language::English, Language::Chinese}) {
            for (const bool farCorner : {false, true}) {
                Rig rig(lang, "Port=6000\nInterval=10\n");
                rig.Start(0);
                // On a free area of 1920x1080 at 0,0 the window's corner goes to 1879,1039 or to
                // -30,-30. A box simply placed over such a window would reach past the screen's
                // edge.
                rig.dlg->move(farCorner ? room.bottomRight() - QPoint(40, 40) : room.topLeft() - QPoint(30, 30));
                rig.shell->ShowAbout();
                rig.shell->ShowAdvanced();
                const QList<QDialog*> boxes = {rig.dlg->findChild<AboutBox*>(), rig.dlg->findChild<AdvancedBox*>()};
                for (QDialog* box : boxes) {
                    QVERIFY(box != nullptr);
                    QVERIFY(box->isVisible());
                    // Placed at its showing and once more after it; both end inside.
                    QTest::qWait(1);
                    const QString where = QString("%1 %2 over a window %3: at %4,%5 %6x%7 in %8x%9")
                                              .arg(lang == Language::Chinese ? "Chinese" : "English")
                                              .arg(box->objectName())
                                              .arg(farCorner ? "bottom right" : "top left")
                                              .arg(box->frameGeometry().x())
                                              .arg(box->frameGeometry().y())
                                              .arg(box->frameGeometry().width())
                                              .arg(box->frameGeometry().height())
                                              .arg(room.width())
                                              .arg(room.height());
                    // frameGeometry includes the title bar and borders, so a box whose contents
                    // fit but whose title bar lies outside the free area fails too.
                    QVERIFY2(room.contains(box->frameGeometry()), qPrintable(where));
                }
            }
        }
    }

    void drainNeverStartsInsideItself() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        rig.Start();
        const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
        auto alert = [&](const char* name) {
            sim::AlertFields fields;
            fields.name = name;
            return sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(rig.router, now), fields));
        };
        // onShow runs for the second notice as well. The flag stops it from sending a third
        // datagram and so on without end.
        bool sent = false;
        rig.notifier.onShow = [&] {
            if (sent) return;
            sent = true;
            // A second datagram, then the event loop turns inside the drain, as under a modal
            // box: its posted drain comes due while the first drain is still on the stack.
            rig.socket.Arrive(alert("second"));
            // This runs inside the notifier's Show for "first". If the drain could start again
            // here, "second" would be shown within that call and the notifier would record a depth
            // of 2.
            QCoreApplication::processEvents();
        };
        rig.socket.Arrive(alert("first"));
        QCoreApplication::processEvents();
        QCOMPARE(rig.notifier.shown.size(), size_t(2));
        QCOMPARE(rig.notifier.maxDepth, 1);
        QCOMPARE(rig.engine->History().Entries().size(), size_t(2));
        // The order matters as much as the count: the nested datagram must be entered after the
        // one being handled, not before it.
        QCOMPARE(rig.engine->History().Entries()[0].name, std::string("first"));
        QCOMPARE(rig.engine->History().Entries()[1].name, std::string("second"));
    }

    void statusLineShowsWhereItListensInWindowAndTooltip() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        rig.Start(0);
        QCOMPARE(rig.Child<QLabel>("statusLine")->text(), QString("Listening on UDP 6000; last alert: none yet"));
        QCOMPARE(rig.tray.tooltip, std::string("ZeravPro Alert Notice Setting\nListening on UDP 6000; last alert: none "
                                               "yet\n") +
                                       kBuiltInKeyNotice);

        // A port that cannot be opened is visible at a glance.
        rig.socket.openResult = SocketError::AddressInUse;
        rig.Child<QLineEdit>("portEdit")->setText("6001");
        rig.Click("okButton");
        QCOMPARE(rig.Child<QLabel>("statusLine")->text(),
                 QString("Not listening on UDP 6001: the port is used by another program"));
        QVERIFY(rig.tray.tooltip.find("Not listening on UDP 6001") != std::string::npos);

        rig.socket.openResult = SocketError::None;
        rig.Child<QLineEdit>("portEdit")->setText("6002");
        rig.Click("okButton");
        const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
        rig.socket.Arrive(sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(rig.router, now), {})));
        // The text after "last alert:" is a time. Only its beginning is compared, which is enough
        // to tell it from "none yet".
        QTRY_VERIFY(rig.Child<QLabel>("statusLine")->text().startsWith("Listening on UDP 6002; last alert: 20"));
        // Lines that carry text from the network or firewalld never guess rich text.
        for (const char* name : {"statusLine", "noTrayLine"})
            QCOMPARE(rig.Child<QLabel>(name)->textFormat(), Qt::PlainText);
    }

    void statusLineNotesAClosedFirewall() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        rig.Start(0);
        const std::string base = "Listening on UDP 6000; last alert: none yet";
        struct Case {
            FirewallKind kind;
            std::string note;
        } cases[] = {
            {FirewallKind::FirewalldClosed, "; the host firewall blocks the port"},
            {FirewallKind::UfwNotAllowed, "; the host firewall blocks the port"},
            {FirewallKind::FirewalldOpen, ""},
            {FirewallKind::UfwUnknown, ""},
        };
        for (const Case& c : cases) {
            // The result is set directly, without a FirewallCheck, so each kind can be tried in
            // one window. RefreshStatusLine is called by hand as nothing else announces the
            // change.
            rig.engine->SetFirewall({c.kind, {"public"}, 6000});
            rig.dlg->RefreshStatusLine();
            // Just the two kinds known to block add the note. Open and unknown both leave the line
            // as it is, so doubt about ufw does not look like a blocked port.
            QCOMPARE(rig.Child<QLabel>("statusLine")->text(), QString::fromStdString(base + c.note));
            QCOMPARE(rig.tray.tooltip, "ZeravPro Alert Notice Setting\n" + base + c.note + "\n" + kBuiltInKeyNotice);
        }
    }

    // With firewalld: the check names the zones where the port is closed; Open port lets the
    // router in (the pinned one, else the last signed sender) by a rich rule for its address
    // alone, in the zone of the interface that reaches it, asking first on the panel's own line
    // for the zone public; a refusal is said; with no router known or no way to it nothing changes.
    void firewallPanelLetsTheRouterInThroughFirewalld_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("pin");      // stored RouterAddresses
        QTest::addColumn<QString>("sender");   // where a signed line comes from before the click
        QTest::addColumn<QString>("blocked");  // the zones named before the click
        QTest::addColumn<QString>("answer");   // the button clicked on the question, "" for none asked
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("noteAfter");  // empty: the panel is gone, the router let in
        // wlan3 (198.51.100.4) is in the zone "home"; eth7 (192.0.2.9) in none: the default "public".
        const QStringList home{"--bind", "wlan3/home"};
        const QString r1 = R"(rule family="ipv4" source address="198.51.100.1" port port="6000" protocol="udp" accept)";
        const QString r2 = R"(rule family="ipv4" source address="192.0.2.1" port port="6000" protocol="udp" accept)";
        // Letting a router in takes two calls: one for the running firewall, where the timeout 0
        // means without expiry, and one for the permanent configuration, so that the rule outlives
        // a reload of firewalld.
        const QStringList inHome{"addRichRule home " + r1 + " 0 interactive",
                                 "permanent addRichRule home " + r1 + " interactive"};
        const QStringList inPublic{"addRichRule public " + r2 + " 0 interactive",
                                   "permanent addRichRule public " + r2 + " interactive"};
        QTest::newRow("pinned router behind home") << home << "198.51.100.1"
                                                   << ""
                                                   << "home"
                                                   << "" << inHome << "";
        QTest::newRow("last sender behind public, yes") << home << ""
                                                        << "192.0.2.1"
                                                        << "public, home"
                                                        << "yes" << inPublic << "";
        QTest::newRow("last sender behind public, no")
            << home << ""
            << "192.0.2.1"
            << "public, home"
            << "no" << QStringList{} << "The host firewall (firewalld) blocks the port in zone: public, home";
        QTest::newRow("refused") << (home + QStringList{"--refuse"}) << "198.51.100.1"
                                 << ""
                                 << "home"
                                 << "" << inHome.mid(0, 1) << "Opening the port was not allowed.";
        QTest::newRow("no router known")
            << home << ""
            << ""
            << "public, home"
            << "" << QStringList{}
            << "No router is known yet (none set under Advanced, no signed line received): the port is opened "
               "for the router's address only, so nothing was changed.";
        QTest::newRow("no way to the router")
            << home << "203.0.113.7"
            << ""
            << "public, home"
            << "" << QStringList{} << "No interface of this host reaches the router at 203.0.113.7";
    }
    void firewallPanelLetsTheRouterInThroughFirewalld() {
        QFETCH(QStringList, options);
        QFETCH(QString, pin);
        QFETCH(QString, sender);
        QFETCH(QString, blocked);
        QFETCH(QString, answer);
        QFETCH(QStringList, changes);
        QFETCH(QString, noteAfter);
        StandInFirewalld firewalld;
        if (!firewalld.Start(options)) QSKIP("dbus-daemon or the stand-in firewalld did not start");
        Rig rig(Language::English, "Port=6000\nInterval=10\n" +
                                       (pin.isEmpty() ? std::string() : "RouterAddresses=" + pin.toStdString() + "\n"));
        RoutedInterfaces(rig);
        // The row's name serves as the connection name. It is different for each row, so each gets
        // a connection to its own bus and not the one left from an earlier row.
        FirewallCheck check(QDBusConnection::connectToBus(firewalld.address, QTest::currentDataTag()), rig.interfaces,
                            rig.files, rig.dir.Path());
        rig.firewall = &check;
        rig.Start(0);
        const QString listening = "Listening on UDP 6000; last alert: none yet";
        auto* panel = rig.Child<QWidget>("firewallPanel");
        auto* note = rig.Child<QLabel>("firewallNote");
        auto* button = rig.Child<QPushButton>("openPortButton");
        QVERIFY(panel && note && button);
        QCOMPARE(note->textFormat(), Qt::PlainText);
        // Less the status line, which grows with its text (a signed line names its time).
        auto* status = rig.Child<QLabel>("statusLine");
        // Taken before the firewall's answers have been processed, while the panel is still
        // hidden. It is the height the window must return to once the panel goes away.
        const int heightWithout = rig.dlg->height() - status->height();
        QTRY_VERIFY(panel->isVisibleTo(rig.dlg.get()));
        // ifb0 has no IPv4 address, so asking for its zone would be of no use and could name a
        // zone that has nothing to do with the router.
        QVERIFY(!firewalld.calls.contains("getZoneOfInterface ifb0"));
        QTRY_COMPARE(note->text(), "The host firewall (firewalld) blocks the port in zone: " + blocked);
        QCOMPARE(rig.Child<QLabel>("statusLine")->text(), listening + "; the host firewall blocks the port");
        QVERIFY(rig.dlg->height() - status->height() > heightWithout);
        QVERIFY(panel->geometry().bottom() < rig.dlg->height());
        // Sent after the note has been checked, because a known router changes which interface
        // matters. In rows without a sender the click meets just the pin, or no router.
        if (!sender.isEmpty()) SignedLineFrom(rig, sender.toStdString());
        button->click();
        if (!answer.isEmpty()) AnswerThePublicQuestion(rig, firewalld, sender, answer == "yes");
        if (QTest::currentTestFailed()) return;
        // The last expected call is waited for, so the permanent rule has been asked for before
        // the panel is judged.
        if (!changes.isEmpty()) QVERIFY(firewalld.WaitFor(changes.last()));
        if (noteAfter.isEmpty()) {
            QTRY_VERIFY(!panel->isVisibleTo(rig.dlg.get()));
            QVERIFY(!rig.Child<QLabel>("statusLine")->text().contains("firewall"));
            // The window shrinks back by exactly what the panel took, measured without the status
            // line.
            QCOMPARE(rig.dlg->height() - status->height(), heightWithout);
        } else {
            QTRY_COMPARE(note->text(), noteAfter);
            QTRY_VERIFY(button->isEnabled());
            // After a refusal, a No or a missing router the panel is back at its first state, so
            // the user can try again.
            QVERIFY(button->isVisibleTo(rig.dlg.get()) &&
                    !rig.Child<QPushButton>("openPublicYesButton")->isVisibleTo(rig.dlg.get()));
            QVERIFY(panel->isVisibleTo(rig.dlg.get()));
        }
        // Each change asks polkit, which may ask the administrator: one after another, only these.
        firewalld.Settle();
        // The lists are compared whole: the same calls in the same order, and none besides.
        // addPort is checked separately, as it would open the port for every sender and not for
        // the router alone.
        QCOMPARE(firewalld.calls.filter("addRichRule"), changes);
        QVERIFY(firewalld.calls.filter("addPort").isEmpty());

        // Another port is asked about at once; the rule let in 6000 only.
        rig.Child<QLineEdit>("portEdit")->setText("6001");
        rig.Click("okButton");
        // The question for the new port is recognised by " 6001 udp" in the printed call. The
        // panel has to return, since the rule made above names 6000.
        QVERIFY(firewalld.WaitFor(" 6001 udp"));
        QTRY_VERIFY(panel->isVisibleTo(rig.dlg.get()));
        QTRY_VERIFY(note->text().startsWith("The host firewall (firewalld) blocks the port in zone: "));
    }

    void firewallPanelGivesTheUfwCommand() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        UfwBlocks(rig);
        // No system bus: ufw's files decide at once.
        FirewallCheck check(QDBusConnection(QStringLiteral("no-bus")), rig.interfaces, rig.files, rig.dir.Path());
        rig.firewall = &check;
        rig.Start(0);
        // Checked without polling: with no bus to wait for, the result is there when Start
        // returns.
        QVERIFY(rig.Child<QWidget>("firewallPanel")->isVisible());
        QCOMPARE(rig.Child<QLabel>("firewallNote")->text(),
                 QString("The host firewall (ufw) blocks the port. To open it, run: sudo ufw allow 6000/udp"));
        // For ufw the program offers a command to run and no button, as the panel's own way of
        // opening the port goes through firewalld.
        QVERIFY(!rig.Child<QPushButton>("openPortButton")->isVisibleTo(rig.dlg.get()));
        QCOMPARE(rig.Child<QLabel>("statusLine")->text(),
                 QString("Listening on UDP 6000; last alert: none yet; the host firewall blocks the port"));
    }

    void advancedBoxStoresRouterAddressesAndNoticeStyle_data() {
        QTest::addColumn<Language>("lang");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << Language::English << "Advanced";
        QTest::newRow("Chinese") << Language::Chinese << QString::fromUtf8("高级设置");
    }
    void advancedBoxStoresRouterAddressesAndNoticeStyle() {
        QFETCH(Language, lang);
        QFETCH(QString, title);
        Rig rig(lang, "Port=6000\nInterval=10\nNoticeStyle=desktop\n");
        rig.Start(0);
        QVERIFY(rig.styles.empty());  // the stored style is the program's to apply at start
        QVERIFY(!rig.Child<QPushButton>("advancedButton")->text().isEmpty());
        QVERIFY(!rig.engine->Pin().IsSet());

        // A failing check inside the lambda leaves the lambda only. The counter is raised just
        // before its last click, so comparing it with 1 shows that the steps before that were
        // passed.
        int round = 0;
        std::function<void()> fill = [&] {
            auto* box = rig.dlg->findChild<AdvancedBox*>();
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowModality(), Qt::WindowModal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowTitle(), title);
            auto* routers = box->findChild<QLineEdit*>("routersEdit");
            QCOMPARE(routers->text(), QString());
            // Item 1 is the stored style, desktop; item 0, chosen below, is popup.
            QCOMPARE(box->findChild<QComboBox*>("noticeStyleList")->currentIndex(), 1);
            // A list that is not IPv4 addresses is refused and the box stays open.
            routers->setText("192.168.1.1, router.lan");
            box->findChild<QPushButton*>("okButton")->click();
            QCOMPARE(rig.box.shown.size(), std::size_t{1});
            QVERIFY(box->isVisible());
            routers->setText(" 192.168.1.1 ,10.0.0.1 ");
            box->findChild<QComboBox*>("noticeStyleList")->setCurrentIndex(0);
            ++round;
            box->findChild<QPushButton*>("okButton")->click();
        };
        rig.Click("advancedButton");
        fill();
        QCOMPARE(round, 1);
        QVERIFY(rig.Stored().find("RouterAddresses=192.168.1.1, 10.0.0.1\n") != std::string::npos);
        QVERIFY(rig.Stored().find("NoticeStyle=popup\n") != std::string::npos);
        QVERIFY(rig.Stored().find("Port=6000\n") != std::string::npos);
        QCOMPARE(rig.styles.back(), NoticeStyle::Popup);
        QCOMPARE(rig.engine->Pin().addresses, (std::vector<std::string>{"192.168.1.1", "10.0.0.1"}));

        // Pinned now: a signed alert from another sender is ignored with one warning naming it.
        const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
        const std::string alert = sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(rig.router, now), {}));
        // One at a time: a drain that finds the queue empty waits on the test's frozen clock.
        rig.socket.Arrive(alert, "192.168.1.66");
        QTRY_COMPARE(rig.box.shown.size(), std::size_t{2});
        // Another sender that is not pinned is ignored too, but without a new box: the count stays
        // at 2, the refused list and the first ignored sender.
        rig.socket.Arrive(alert, "192.168.1.67");
        QCoreApplication::processEvents();
        QCOMPARE(rig.box.shown.size(), std::size_t{2});
        QVERIFY(rig.box.shown[1].text.find("192.168.1.66") != std::string::npos);
        QVERIFY(rig.notifier.shown.empty());

        // Cancel changes nothing.
        QTRY_VERIFY(rig.dlg->findChild<AdvancedBox*>() == nullptr);
        rig.Click("advancedButton");
        auto* box = rig.dlg->findChild<AdvancedBox*>();
        QVERIFY(box != nullptr);
        box->findChild<QLineEdit*>("routersEdit")->setText("");
        box->findChild<QPushButton*>("cancelButton")->click();
        // The entry was emptied before Cancel, which would have removed the pin had it been taken
        // over.
        QVERIFY(rig.engine->Pin().IsSet());
    }

    // The router's values under Advanced: masked entries holding the values in use, each
    // refused with its rule while not of its form, and the box stays open.
    void advancedBoxRefusesRouterValuesNotOfTheirForm() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        rig.Start(0);
        AdvancedBox* box = OpenAdvanced(rig);
        QVERIFY(box != nullptr);
        const RouterValues builtIn;
        for (const RouterValueRule& rule : kRouterValueRules) {
            // An entry exists exactly for the rules that have a label, so this fails both for a
            // missing entry and for one that should not be offered.
            QCOMPARE(RouterEntry(box, rule.name) != nullptr, rule.labelKey != nullptr);
            if (rule.labelKey == nullptr) continue;
            QCOMPARE(RouterEntry(box, rule.name)->echoMode(), QLineEdit::Password);
            QCOMPARE(RouterEntry(box, rule.name)->text().toStdString(), builtIn.*rule.member);
        }
        const RouterValues own = OwnRouterValues();
        const std::string key =
            "The token key must be exactly 32 printable ASCII characters (letters, digits, "
            "punctuation, spaces between them), the same as on the router. ";
        const std::string vector =
            "The initial vector must be exactly 16 printable ASCII characters (letters, "
            "digits, punctuation, spaces between them), the same as on the router. ";
        const std::string suffix = "The token suffix must be exactly 4 digits (0-9), the same as on the router. ";
        const std::string filler = "The port filler must be exactly 4 digits (0-9), the same as on the router. ";
        const std::string badCharacter = "What was entered holds a character that is not allowed there.";
        // One character short on purpose. The cases add to it: "xy" makes 33, while a single extra
        // character makes 32, so that the length is right and only the character itself can be
        // refused.
        const QString key31 = QString::fromStdString(own.tokenKey.substr(1));
        struct Case {
            const char* field;
            QString text;
            std::string said;
        } cases[] = {
            {"TokenKey", key31, key + "31 characters were entered."},
            {"TokenKey", key31 + "xy", key + "33 characters were entered."},
            {"TokenKey", QString::fromUtf8("\xC3\xA9") + key31, key + badCharacter},
            {"TokenKey", " " + key31, key + badCharacter},
            {"TokenKey", key31 + "\t", key + badCharacter},
            {"TokenIV", "short", vector + "5 characters were entered."},
            {"TokenSuffix", "48a1", suffix + badCharacter},
            {"TokenSuffix", "48211", suffix + "5 characters were entered."},
            {"PortFiller", "", filler + "0 characters were entered."},
        };
        for (const Case& c : cases) {
            const std::size_t warned = rig.box.shown.size();
            // All entries are filled with good values again before each case, so the one text set
            // next is the only fault and the message must be about that field.
            FillRouterValues(box, own);
            RouterEntry(box, c.field)->setText(c.text);
            box->findChild<QPushButton*>("okButton")->click();
            QCOMPARE(rig.box.shown.size(), warned + 1);
            QCOMPARE(rig.box.shown.back().text, c.said);
            QVERIFY(box->isVisible());
        }
        // After all the refusals the engine still has the built-in key and the file has no line
        // beginning with Token: the good values next to the bad one were not applied either.
        QVERIFY(UsesBuiltInKey(rig.engine->Router()));
        QVERIFY(rig.Stored().find("Token") == std::string::npos);
    }

    // Accepted, the router's values are stored and used at once: the next token is checked,
    // and the next answer made, with them, and the built-in key's line goes.
    void advancedBoxRouterValuesTakeEffectAtOnce() {
        // Pinned, so the answer goes to the router whatever the subnets.
        Rig rig(Language::English, "Port=6000\nInterval=10\nRouterAddresses=192.168.1.1\n");
        // Unset, as distinct from an empty list.
        rig.interfaces.adapters = std::nullopt;  // a port answer then holds the port and the filler alone
        rig.Start(0);
        QVERIFY(rig.Child<QLabel>("routerKeyLine")->isVisibleTo(rig.dlg.get()));
        AdvancedBox* box = OpenAdvanced(rig);
        QVERIFY(box != nullptr);
        const RouterValues own = OwnRouterValues();
        FillRouterValues(box, own);
        // One box unmasks the entries, which is checked on the key. It changes how the text is
        // drawn, not the text that OK takes.
        box->findChild<QCheckBox*>("showRouterValuesBox")->click();
        QCOMPARE(RouterEntry(box, "TokenKey")->echoMode(), QLineEdit::Normal);
        box->findChild<QPushButton*>("okButton")->click();
        QTRY_VERIFY(rig.dlg->findChild<AdvancedBox*>() == nullptr);
        QCOMPARE(rig.engine->Router(), own);
        for (const char* line : {"TokenKey=Our own = key; of 32 chars [ok]!\n", "TokenIV=#IV with 16 char\n",
                                 "TokenSuffix=4821\n", "PortFiller=7305\n"})
            QVERIFY2(rig.Stored().find(line) != std::string::npos, line);
        QVERIFY(rig.Stored().find("CpuTail") == std::string::npos);
        QVERIFY(!rig.Child<QLabel>("routerKeyLine")->isVisibleTo(rig.dlg.get()));
        QVERIFY(rig.tray.tooltip.find("built-in router key") == std::string::npos);
        QVERIFY(rig.engine->StatusText().find("router_key: set\n") != std::string::npos);

        // Lines signed with the built-in values are forged now; the router's own are taken.
        const RouterValues builtIn;
        const CivilTime now = rig.clock.ToLocal(rig.clock.NowUnix());
        sim::AlertFields fields;
        fields.name = "Forged";
        rig.socket.Arrive(sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(builtIn, now), fields)));
        fields.name = "Genuine";
        rig.socket.Arrive(sim::SyslogText(16, now, sim::AlertLine(sim::SignedHead(own, now), fields)));
        const std::string query = sim::PortQuery(sim::SignedHead(own, now), "8080");
        rig.socket.Arrive(sim::SyslogText(16, now, query));
        // Lines are handled in the order they arrive, so once the query, sent last, has its
        // answer, the two alerts before it are done. The count of notices can then be compared
        // directly.
        QTRY_COMPARE(rig.socket.sent.size(), std::size_t{1});
        QCOMPARE(rig.notifier.shown.size(), std::size_t{1});
        QVERIFY(rig.engine->StatusText().find("rejected_token: 1\n") != std::string::npos);
        const std::string answer(rig.socket.sent[0].bytes.begin() + 4, rig.socket.sent[0].bytes.end());
        const sim::AnswerCheck check = sim::CheckAnswer(own, query, answer);
        QVERIFY(check.tokenOk);
        // The port 8080 is 1F90 in hex with four digits, and the router's own filler 7305 follows
        // it. A filler still taken from the built-in values would show up here.
        QCOMPARE(check.payload, std::string("1F907305"));
        QVERIFY(!sim::CheckAnswer(builtIn, query, answer).tokenOk);
    }

    // The command's Test runs what is typed with the sample alert and shows what it said and
    // how it ended, as text; a line a shell would need is refused. OK stores the command.
    void advancedBoxTestsAndStoresTheAlertCommand() {
        Rig rig(Language::English, "Port=6000\nInterval=10\n");
        const std::string script = rig.dir.Path() + "/said";
        // The script prints the alert's name from its environment and its first argument, writes
        // to standard error as well, and ends with 4, so one run shows that all four reach the
        // result. Mode 0700 makes it executable, and the <b> would vanish if the label took the
        // text for markup.
        WriteFileAtomically(script, "#!/bin/sh\necho \"<b>$TORVANE_NAME</b> $1\"\necho oops >&2\nexit 4\n", 0700);
        rig.Start(0);
        AdvancedBox* box = OpenAdvanced(rig);
        QVERIFY(box != nullptr);
        auto* edit = box->findChild<QLineEdit*>("alertCommandEdit");
        auto* test = box->findChild<QPushButton*>("testCommandButton");
        auto* result = box->findChild<QLabel*>("testCommandResult");
        QVERIFY(edit != nullptr && test != nullptr && result != nullptr);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(result->textFormat(), Qt::PlainText);
        struct Case {
            std::string command;
            QString said;
        } cases[] = {
            {script + " \"an arg\"", "<b>Test.Sample</b> an arg\noops\nThe command ended: exit status 4."},
            {script + " | mail",
             "The alert command is not run: the character | must be inside double quotes, as no "
             "shell runs the command."},
            {"", "No command is set."},
        };
        for (const Case& c : cases) {
            // The first case quotes "an arg", which must arrive as one argument. The second needs
            // a shell for its pipe and is refused with the character named, so no child is started
            // for it. The third has nothing to run.
            edit->setText(QString::fromStdString(c.command));
            test->click();
            // The command runs in a child and its result comes back through the event loop, so the
            // label is polled. The button has to be usable again afterwards for the next case.
            QTRY_COMPARE(result->text(), c.said);
            QVERIFY(test->isEnabled());
        }
        edit->setText(QString::fromStdString(script));
        box->findChild<QPushButton*>("okButton")->click();
        QTRY_VERIFY(rig.dlg->findChild<AdvancedBox*>() == nullptr);
        QVERIFY(rig.Stored().find("AlertCommand=" + script + "\n") != std::string::npos);
        // Just the OK counts as a change. The three tests before it ran or refused commands
        // without telling the program that the stored one had changed.
        QCOMPARE(rig.commandChanges, 1);
    }
};

// Provides main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code for the class, which is required because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
