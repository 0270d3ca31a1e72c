// SPDX-License-Identifier: GPL-3.0-or-later
// torvane-popupshot: renders the pop-up with a notice of the built-in tables to a PNG file,
// for the documentation and for checking the layout without a desktop. The notice is
// composed by the program's own NoticeComposer.
// usage: torvane-popupshot OUT.png [en|zh] [attack|infection|block|message]
#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <iostream>

#include "app/Headless.h"
#include "lang/LanguageTable.h"
#include "notify/NoticeComposer.h"
#include "notify/ui/PopupWindow.h"
#include "platform/posix/SystemClock.h"
#include "res/Resources.h"

using namespace torvane;

namespace {

// Keeps the last notice instead of showing it.
class CapturedNotice : public INotifier {
public:
    void Present(const Notice& shown) override { notice = shown; }
    void Update(const Notice& shown) override { notice = shown; }
    void Withdraw() override {}

    Notice notice;
};

// Timers that tick only when the tool says so: it steps the count-down itself.
class SteppedTimers : public ITimers {
public:
    class Timer : public ITimer {
    public:
        explicit Timer(std::function<void()> onTick) : tick(std::move(onTick)) {}
        void Start(int) override {}
        void Stop() override {}
        bool IsRunning() const override { return false; }
        std::function<void()> tick;
    };
    std::unique_ptr<ITimer> MakeTimer(std::function<void()> onTick) override {
        auto timer = std::make_unique<Timer>(std::move(onTick));
        made.push_back(timer.get());
        return timer;
    }
    std::vector<Timer*> made;
};

class NoHistory : public IHistorySink {
public:
    void AppendHistory(const AlertRecord&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: torvane-popupshot OUT.png [en|zh] [attack|infection|block|message]\n";
        return 2;
    }
    QApplication app(argc, argv);
    InitTorvaneResources();
    const Language language = argc > 2 && std::string(argv[2]) == "zh" ? Language::Chinese : Language::English;
    const std::string kind = argc > 3 ? argv[3] : "attack";
    const LanguageTable table(language);

    ReceiverState state;
    const int interval = 0;
    SystemClock clock;
    SteppedTimers timers;
    CapturedNotice notice;
    NoTray tray;
    NoSound sound;
    NoHistory history;
    NoticeComposer composer({.language = table,
                             .receiver = state,
                             .interval = interval,
                             .clock = clock,
                             .timers = timers,
                             .notifier = notice,
                             .tray = tray,
                             .sound = sound,
                             .history = history});
    AlertRecord record;
    if (kind == "attack") {
        state.m_threatCount = 2;
        record.category = "ATK", record.direction = "W2L", record.action = "Block";
        record.name = "Slammer.Worm", record.severity = "H";
        composer.ComposeNotice(record, 1);
    } else if (kind == "infection") {
        record.category = "ATK", record.direction = "L2W", record.action = "Pass";
        record.name = "Trojan.X", record.severity = "L";
        composer.ComposeNotice(record, 1);
    } else if (kind == "block") {
        record.category = "BLK";
        composer.ComposeNotice(record, 1);
        // The composer's one timer is its count-down.
        for (int second = 1; second < 42; ++second)
            timers.made.front()->tick();
    } else {
        composer.ShowMessage("Please call the help desk on 4242 before noon.");
    }

    PopupWindow popup(table, [] { return std::nullopt; });
    popup.SetUpSkin();
    if (!popup.Render(notice.notice).save(argv[1])) return 1;
    return 0;
}
