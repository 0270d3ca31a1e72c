// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed table of alerts, in both languages, through the real notice composer, and what each
// consumer makes of it: the history lines, the headless text and JSON lines, the desktop
// notification (sent over a private bus to a recording service), the tray icon and the
// skinned pop-up grabbed offscreen. All of it is compared byte for byte and pixel for pixel
// with the files under tests/notify/golden. TORVANE_WRITE_GOLDEN=1 writes them anew.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>

#include "app/Headless.h"
#include "fakes/FakeEventLoop.h"
#include "fakes/FakeSystem.h"
#include "fakes/RecordingNotifier.h"
#include "history/HistoryLog.h"
#include "engine/GateRig.h"
#include "notify/ComposedNotice.h"
#include "notify/NoticeComposer.h"
#include "notify/dbus/DBusNotifier.h"
#include "notify/ui/PopupWindow.h"
#include "res/Resources.h"

using namespace torvane;
using namespace torvane::test;

// Records every Notify it is sent; answers as a desktop's service would.
class RecordingNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // StartBus fills this before the service gets its name. The entry body-markup is what sets the
    // two services apart, so a difference between their recorded bodies comes from the notifier's
    // answer to it.
    QStringList capabilities;
    // One line per Notify, in order of arrival. Run empties it at its start and then reads on by
    // index, so nothing may be removed from it while the steps run.
    QStringList received;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    // The application name, the icon and the actions stay unnamed and unrecorded, so a change in
    // those does not alter the golden text.
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int timeout) {
        // Summary and body go in through one arg call, so a marker such as %2 inside the summary
        // is not filled with the body. A missing urgency hint gives an invalid QVariant, which
        // reads as 0.
        received << QStringLiteral("summary=%1 body=%2 urgency=%3 expire=%4")
                        .arg(summary, body)
                        .arg(hints.value(QStringLiteral("urgency")).toInt())
                        .arg(timeout);
        // A notice that replaces another keeps its id; a new one takes the next number, beginning
        // at 1, because 0 in replacesId means that nothing is replaced.
        return replacesId != 0 ? replacesId : ++m_next;
    }
    void CloseNotification(uint) {}

private:
    uint m_next = 0;
};

namespace {

// Bytes as they are, but one entry per line: line ends and backslashes escaped.
std::string OneLine(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        // The backslash is doubled so that the two cases stay apart in the record: a line end
        // becomes one backslash and an n, while a backslash followed by an n in the text becomes
        // two backslashes and an n.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Chinese names as the intake hands them on, in UTF-8 whatever the router sent.
const std::string kTrojan = "木马";
const std::string kWorm = "蠕虫病毒";
const std::string kLongMessage =
    "The router will restart tonight at 22:00 for a firmware update; save your work, close every program "
    "and log off before then. Questions: [help desk] a/b, ext. 4711: ask for the network team. This notice "
    "repeats until the restart has been done by the staff.";

// The times, the id and both addresses are fixed, so two calls with the same arguments give the
// same alert; the steps that repeat an alert need that. The attack type follows the direction:
// Virus for L2W, Worm for the rest.
AlertRecord Alert(const std::string& direction, const std::string& name, const std::string& action,
                  const std::string& severity) {
    AlertRecord r = TestAlert("ATK", direction, name, action, severity);
    // One second before the time the Rig sets its clock to, 07:41:48.
    r.routerTime = "2009-05-14 07:41:47";
    r.sid = "1000042";
    r.attackType = direction == "L2W" ? "Virus" : "Worm";
    r.source = "203.0.113.5:1434";
    r.destination = "192.168.1.10:1434";
    return r;
}

// A block carries no name, action, severity or id, only its times and a source, so its lines in
// the golden text show how the consumers treat those empty fields.
AlertRecord Block() {
    AlertRecord r;
    r.category = "BLK";
    r.direction = "W2L";
    r.systemTime = "2009-05-14 07:42:00";
    r.routerTime = "2009-05-14 07:41:59";
    r.source = "203.0.113.9";
    return r;
}

}  // namespace

// Steps gives the table, Run plays it through a fresh Rig and gathers one text record and a list
// of images, and the test slot writes both or compares them with the files. The two buses are
// started once and serve both languages.
class NoticeGoldenTest : public QObject {
    Q_OBJECT

    // Everything the composer drives, fed from one notice stream. A show is a present, or an
    // update while the notice is on view (from its present to its withdrawal). The line
    // printers print a notice once; here each show is printed, so the record holds how every
    // state of a block's count reads in the headless text and its JSON.
    struct Rig : INotifier {
        // The members are built in the order of their declaration below, not of this list: the
        // clock and popupLoop come before the pop-up, the streams before their printers, and the
        // fallback before the two D-Bus notifiers. Keep that order when adding a member.
        Rig(Language lang, QDBusConnection plainBus, QDBusConnection markupBus)
            : language(lang),
              popup(
                  language, [] { return std::nullopt; }, &popupLoop),
              text(textOut, false, clock, language),
              json(jsonOut, true, clock, language),
              plain(plainBus, Options(lang), fallback),
              markup(markupBus, Options(lang), fallback) {
            clock.SetLocal({2009, 5, 14, 7, 41, 48});
            popup.SetUpSkin();
            // The slides that would size the window hang on popupLoop, which is not advanced here,
            // so the full size is set by hand for the grab.
            popup.resize(240, 160);
        }
        DBusNotifier::Options Options(Language lang) {
            // Both notifiers get the same callbacks and so add to the same iconTypes list; an
            // entry does not tell which of them asked.
            return {.language = lang,
                    .icon =
                        [this](TrayImage icon) {
                            // Recorded as the notice type it stands for.
                            iconTypes.push_back(icon == TrayImage::Alert ? 2 : icon == TrayImage::Block ? 3 : 1);
                            // The choice of icon is what gets recorded; the empty image keeps its
                            // pixels out of the test.
                            return QImage();
                        },
                    .onClick = {},
                    .monotonicMs = [this] { return static_cast<qint64>(clock.MonotonicMs()); },
                    .appId = {},
                    .iconName = {},
                    .actionLabel = {}};
        }
        // The composer holds the Rig as its notifier, so each notice passes here first. The show
        // is counted once and then handed to all five consumers; Run takes that count as the
        // number of Notify calls to wait for on each service.
        void Present(const Notice& notice) override {
            ++shows;
            onView = true;
            for (INotifier* n : Targets())
                n->Present(notice);
        }
        void Update(const Notice& notice) override {
            // An update after a withdrawal still reaches the consumers below, but it is not
            // counted or printed as a show.
            if (onView) {
                ++shows;
                text.Present(notice);
                json.Present(notice);
            }
            for (INotifier* n : Targets())
                n->Update(notice);
        }
        void Withdraw() override {
            // From here on updates no longer count as shows, until the next Present puts a notice
            // on view again.
            onView = false;
            for (INotifier* n : Targets())
                n->Withdraw();
        }
        std::vector<INotifier*> Targets() { return {&popup, &text, &json, &plain, &markup}; }

        LanguageTable language;
        bool soundOn = true;
        int interval = 10;
        FakeClock clock;
        FakeEventLoop loop{clock};
        FakeEventLoop popupLoop{clock};  // the pop-up's slides, which never run here
        RecordingNotifier fallback;      // of the notification services, which always answer here
        PopupWindow popup;
        std::ostringstream textOut, jsonOut;
        LineNotifier text, json;
        DBusNotifier plain, markup;
        RecordingTray tray;
        RecordingSound sound;
        std::vector<int> iconTypes;
        // Grows over the whole run; Run takes the difference before and after a step.
        int shows = 0;
        bool onView = false;
        NoticeComposer composer{{language, soundOn, *this, tray, sound}};
        // The engine's decisions: repeats, stale lines, the block window and the history.
        GateRig lines{clock, loop, composer, interval};
    };

    // At most one show per step, so each show is one Notify to each service.
    struct Step {
        std::string name;
        // Gets the Rig when it runs, so a closure must hold by value whatever else it needs from
        // Steps, whose locals are gone by then.
        std::function<void(Rig&)> act;
        bool image = true;  // grab the pop-up after it
    };

    // One service name per bus: the plain and the markup service each get a daemon.
    struct Bus {
        QProcess daemon;
        QString address;
        RecordingNotifications service;
    };
    Bus m_plain, m_markup;
    // Makes each connection name new. Qt hands back the existing connection for a name already in
    // use, so with a fixed name the second language would share the first one's. StartBus uses
    // golden-1 and golden-2, and each Run takes two more.
    int m_connections = 0;

    QDBusConnection Connect(const Bus& bus) {
        return QDBusConnection::connectToBus(bus.address, QStringLiteral("golden-%1").arg(++m_connections));
    }
    void StartBus(Bus& bus, const QString& daemon, const QStringList& capabilities) {
        // With --nofork the daemon stays the child that QProcess started, so that terminate in
        // cleanupTestCase reaches it. With --print-address=1 it writes its address to standard
        // output, where the lines below read it.
        bus.daemon.start(daemon, {"--session", "--nofork", "--print-address=1"});
        QVERIFY(bus.daemon.waitForReadyRead(10000));
        bus.address = QString::fromUtf8(bus.daemon.readLine()).trimmed();
        bus.service.capabilities = capabilities;
        QDBusConnection connection = Connect(bus);
        // The object is registered before the name, so a client that finds the service on the bus
        // also finds something to call. ExportAllSlots is needed because the slots are not marked
        // scriptable.
        QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &bus.service,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    // The golden files are numbered as the language files are.
    static int GoldenNumber(Language lang) { return lang == Language::Chinese ? 212 : 211; }
    static QString GoldenDir() { return QStringLiteral(GOLDEN_DIR); }
    // Unset or not a number reads as 0, so just the value 1 turns writing on.
    static bool Writing() { return qEnvironmentVariableIntValue("TORVANE_WRITE_GOLDEN") == 1; }

    // The order is part of the test: a step acts on what the ones before it left behind, as a
    // repeat or a recall does. The position also numbers the images, so a step put in the middle
    // renames all the images after it.
    static std::vector<Step> Steps(Language lang) {
        const bool chinese = lang == Language::Chinese;
        // The English table gets a name with an o umlaut and a sharp s as UTF-8 bytes. The literal
        // is split before the last e because a hex escape takes in all hex digits that follow, and
        // e is one.
        const std::string foreign = chinese ? kTrojan + ".Agent"
                                            : "Wurm.Gr\xC3\xB6\xC3\x9F"
                                              "e";
        std::vector<Step> steps = {
            {"attack", [](Rig& r) { r.lines.Alert(Alert("W2L", "Slammer.Worm", "Block", "H")); }},
            {"attack again", [](Rig& r) { r.lines.Alert(Alert("W2L", "Slammer.Worm", "Block", "H")); }},
            {"virus with quotes and bar",
             [](Rig& r) { r.lines.Alert(Alert("L2W", "Trojan \"Evil\" | x", "Pass", "L")); }},
            {"virus repeated within the interval",
             [](Rig& r) { r.lines.Alert(Alert("L2W", "Trojan \"Evil\" | x", "Pass", "L")); }},
            {"non-ASCII name", [foreign](Rig& r) { r.lines.Alert(Alert("W2L", foreign, "Destroy", "M")); }},
            {"Chinese name",
             [chinese](Rig& r) { r.lines.Alert(Alert("L2W", chinese ? kWorm : "Nimda", "Reset", "M")); }},
            {"long name that wraps",
             [](Rig& r) {
                 // Without a blank the name offers no place to break a row, so it has to be broken
                 // inside the word.
                 r.lines.Alert(Alert("W2L", "Trojan.Win32.Agent.VeryLongNameThatGoesOnAndOnWithoutAnyBlankInIt.variant",
                                     "Block", "L"));
             }},
            {"spaced name",
             [](Rig& r) {
                 r.lines.Alert(Alert("W2L", "W32 Nimda Mass Mailing Worm (variant A) on port 80 [tcp/http] | more",
                                     "Block", "H"));
             }},
            {"hundred-character name",
             [](Rig& r) { r.lines.Alert(Alert("W2L", std::string(99, 'W') + "Z", "Block", "H")); }},
            {"empty severity, unknown action", [](Rig& r) { r.lines.Alert(Alert("W2L", "Slammer", "Drop", "")); }},
            {"clock check failed",
             [](Rig& r) { r.lines.Alert(Alert("W2L", "Replayed.Worm", "Block", "H"), ClockVerdict::Stale); }},
            {"recall of an alert", [](Rig& r) { r.composer.RecallOnTrayClick(); }},
            {"administrator message",
             [](Rig& r) { r.lines.Message("Please call the help desk on 4242: [room 4/2]."); }},
            {"long administrator message", [](Rig& r) { r.lines.Message(kLongMessage); }},
            {"block", [](Rig& r) { r.lines.Alert(Block()); }},
        };
        // One second at a time, so that each change of the count is a step and a show of its own.
        // Images are taken just for second 2, the first change, and second 10, where the count
        // gets its second digit.
        for (int second = 2; second <= 11; ++second)
            steps.push_back({"block second " + std::to_string(second), [](Rig& r) { r.loop.AdvanceMs(1000); },
                             second == 2 || second == 10});
        steps.push_back({"block second 42, closed", [](Rig& r) {
                             // From second 11, 31 seconds more make second 42. The jump must still
                             // give at most one show, which Run checks.
                             r.loop.AdvanceMs(31000);
                             r.popup.Core().OnClick(220, 10);  // the close box
                         }});
        steps.push_back({"recall of the block", [](Rig& r) { r.composer.RecallOnTrayClick(); }});
        steps.push_back({"unblock", [](Rig& r) { r.lines.Unblock(); }});
        steps.push_back({"recall after the unblock", [](Rig& r) { r.composer.RecallOnTrayClick(); }});
        // The second block repeats the states of the first, so its text is recorded but no image
        // is taken until it has run to its end.
        steps.push_back({"block again", [](Rig& r) { r.lines.Alert(Block()); }, false});
        for (int second = 2; second <= 11; ++second)
            steps.push_back({"again second " + std::to_string(second), [](Rig& r) { r.loop.AdvanceMs(1000); }, false});
        // From second 11, 289 seconds more make second 300, the full length that the pop-up names
        // beside the count.
        steps.push_back({"run to its end", [](Rig& r) { r.loop.AdvanceMs(289000); }});
        steps.push_back({"recall after the end", [](Rig& r) { r.composer.RecallOnTrayClick(); }});
        return steps;
    }

    // Runs the table in one language; returns the record and the pop-up images by name.
    void Run(Language lang, std::string& record, std::vector<std::pair<QString, QImage>>& images) {
        RecordingNotifications& plainService = m_plain.service;
        RecordingNotifications& markupService = m_markup.service;
        // The services outlive a Run, so without this the second language would find the first
        // one's lines at index 0.
        plainService.received.clear();
        markupService.received.clear();
        Rig rig(lang, Connect(m_plain), Connect(m_markup));
        // The lists behind these indexes only grow during a run; each index marks how far the
        // record has got, so a step writes just what it added.
        std::size_t historySeen = 0, traySeen = 0, soundSeen = 0;
        int plainSeen = 0, markupSeen = 0;
        int index = 0;
        for (const Step& step : Steps(lang)) {
            ++index;
            const int showsBefore = rig.shows;
            step.act(rig);
            // With more than one show in a step, the single image taken after it would miss the
            // earlier ones.
            QVERIFY2(rig.shows - showsBefore <= 1, step.name.c_str());
            record += "== " + step.name + "\n";
            for (; historySeen < rig.lines.outcomes.filed.size(); ++historySeen)
                record += "history: " + OneLine(HistoryLine(rig.lines.outcomes.filed[historySeen])) + "\n";
            for (; traySeen < rig.tray.calls.size(); ++traySeen)
                record += "tray: " + rig.tray.calls[traySeen] + "\n";
            for (; soundSeen < rig.sound.played.size(); ++soundSeen)
                record += "sound: " + rig.sound.played[soundSeen] + "\n";
            record += "shows: " + std::to_string(rig.shows - showsBefore) + "\n";
            for (auto [out, label] : {std::pair{&rig.textOut, "text: "}, std::pair{&rig.jsonOut, "json: "}}) {
                std::istringstream lines(out->str());
                for (std::string line; std::getline(lines, line);)
                    record += label + line + "\n";
                // Emptied so that the next step finds just its own lines.
                out->str({});
            }
            // Every show is one Notify to each service, sent one after the other.
            const int expected = rig.shows - showsBefore;
            // The services live in this same thread and answer only while the event loop runs,
            // which the macro does as it waits. A step without a show expects nothing and passes
            // at once.
            QTRY_VERIFY2_WITH_TIMEOUT(plainService.received.size() >= plainSeen + expected &&
                                          markupService.received.size() >= markupSeen + expected,
                                      step.name.c_str(), 10000);
            for (; plainSeen < plainService.received.size(); ++plainSeen)
                record += "dbus plain: " + OneLine(plainService.received[plainSeen].toStdString()) + "\n";
            for (; markupSeen < markupService.received.size(); ++markupSeen)
                record += "dbus markup: " + OneLine(markupService.received[markupSeen].toStdString()) + "\n";
            for (const int type : rig.iconTypes)
                record += "icon of type: " + std::to_string(type) + "\n";
            rig.iconTypes.clear();
            if (rig.shows != showsBefore && step.image) {
                // The index counts steps without an image too, so the numbers may have gaps: step
                // 3 in English gives 211-03.png.
                const QString name =
                    QStringLiteral("%1-%2.png").arg(GoldenNumber(lang)).arg(index, 2, 10, QLatin1Char('0'));
                // The name goes into the text as well, so an image that appears or drops out shows
                // up as a text difference.
                record += "popup: " + name.toStdString() + "\n";
                // RGB32 has no alpha, so the comparison later rests on the three colours alone,
                // whatever format the grab came in.
                images.emplace_back(name, rig.popup.grab().toImage().convertToFormat(QImage::Format_RGB32));
            }
        }
    }

private slots:
    void initTestCase() {
        // Set before anything turns a time into local time, so that the recorded times do not
        // depend on the machine's zone; tzset makes the C library take up the new value.
        qputenv("TZ", "UTC");
        ::tzset();
        InitTorvaneResources();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // A skip in initTestCase skips all the tests of the class.
        if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed (Debian package dbus)");
        StartBus(m_plain, daemon, {"body"});
        StartBus(m_markup, daemon, {"body", "body-markup"});
    }
    void cleanupTestCase() {
        for (Bus* bus : {&m_plain, &m_markup}) {
            // Asks the daemon to end and waits up to five seconds, so that the QProcess is not
            // destroyed with its child still running.
            bus->daemon.terminate();
            bus->daemon.waitForFinished(5000);
        }
    }

    void everyConsumerGivesWhatItGaveBefore_data() {
        QTest::addColumn<Language>("lang");
        QTest::newRow("English") << Language::English;
        QTest::newRow("Chinese") << Language::Chinese;
    }
    void everyConsumerGivesWhatItGaveBefore() {
        QFETCH(Language, lang);
        std::string record;
        std::vector<std::pair<QString, QImage>> images;
        Run(lang, record, images);
        const QDir dir(GoldenDir());
        const QString recordName = QStringLiteral("notices-%1.txt").arg(GoldenNumber(lang));
        if (Writing()) {
            // Creates the golden directory itself, with its parents, if it is not there yet.
            QVERIFY(dir.mkpath(QStringLiteral(".")));
            QFile out(dir.filePath(recordName));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(record.data(), static_cast<qint64>(record.size()));
            for (const auto& [name, image] : images)
                QVERIFY(image.save(dir.filePath(name)));
            // A writing run compares nothing; its files have to be looked over before they count
            // as golden.
            return;
        }
        QFile in(dir.filePath(recordName));
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.fileName()));
        const std::string golden = in.readAll().toStdString();
        // The texts are compared whole; the loop below just finds the place to report.
        if (golden != record) {
            std::istringstream a(golden), b(record);
            std::string x, y;
            int line = 0;
            // The count goes up before each pair of lines is read, so it holds the number of the
            // first pair that differs, 1 for a difference in the very first line.
            while (++line, std::getline(a, x) && std::getline(b, y) && x == y) {
            }
            QFAIL(qPrintable(QStringLiteral("%1 differs at line %2:\n  was: %3\n  now: %4")
                                 .arg(recordName)
                                 .arg(line)
                                 .arg(QString::fromStdString(x), QString::fromStdString(y))));
        }
        for (const auto& [name, image] : images) {
            // Brought to the same format as the grabbed image. A file that is missing or cannot be
            // read gives a null image, which the next check reports by name.
            const QImage expected = QImage(dir.filePath(name)).convertToFormat(QImage::Format_RGB32);
            QVERIFY2(!expected.isNull(), qPrintable(name));
            // Checked before the loops, so that pixel is asked for no point outside the expected
            // image.
            QCOMPARE(image.size(), expected.size());
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != expected.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("%1: pixel (%2,%3) is %4, was %5")
                                             .arg(name)
                                             .arg(x)
                                             .arg(y)
                                             .arg(image.pixel(x, y), 8, 16)
                                             .arg(expected.pixel(x, y), 8, 16)));
        }
    }
};

// Builds a QApplication, which the pop-up needs as a widget. The moc file is included below
// because classes with Q_OBJECT are declared in this source file.
QTEST_MAIN(NoticeGoldenTest)
#include "NoticeGoldenTest.moc"
