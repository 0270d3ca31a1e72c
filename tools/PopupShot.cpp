// SPDX-License-Identifier: GPL-3.0-or-later
// torvane-popupshot: renders the pop-up with a notice of the built-in tables to a PNG file,
// for the documentation and for checking the layout without a desktop. The notice is
// composed by the program's own NoticeComposer.
// usage: torvane-popupshot OUT.png [211|212] [attack|infection|block|message]
#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <iostream>

#include "app/Headless.h"
#include "lang/LanguageTable.h"
#include "notify/NoticeComposer.h"
#include "notify/ui/PopupWindow.h"
#include "res/Resources.h"

using namespace torvane;

namespace {

// Keeps the last notice instead of showing it.
class CapturedNotice : public INotifier {
public:
    void Show(const Notice& shown) override { notice = shown; }
    void Replace(const Notice& shown) override { notice = shown; }
    bool IsStaying() const override { return false; }
    void MarkLeaving() override {}
    void Withdraw() override {}

    Notice notice;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: torvane-popupshot OUT.png [211|212] [attack|infection|block|message]\n";
        return 2;
    }
    QApplication app(argc, argv);
    InitTorvaneResources();
    const int resource = argc > 2 ? std::atoi(argv[2]) : kEnglishResource;
    const std::string kind = argc > 3 ? argv[3] : "attack";
    const LanguageTable table(resource);

    const bool soundOn = true;
    CapturedNotice notice;
    NoTray tray;
    NoSound sound;
    NoticeComposer composer({.language = table, .soundOn = soundOn, .notifier = notice, .tray = tray, .sound = sound});
    AlertRecord record;
    if (kind == "attack") {
        record.category = "ATK", record.direction = "W2L", record.actionKey = "L2_Block";
        record.name = "Slammer.Worm", record.severity = "H";
        composer.ShowNotice(composer.ComposeNotice(record, "", 3));
    } else if (kind == "infection") {
        record.category = "ATK", record.direction = "L2W", record.actionKey = "L2_Pass";
        record.name = "Trojan.X", record.severity = "L";
        composer.ShowNotice(composer.ComposeNotice(record, "", 0));
    } else if (kind == "block") {
        record.category = "BLK";
        composer.ShowNotice(composer.ComposeNotice(record, "", 0));
        // The count-down as the engine's block window runs it, to its 42nd second.
        for (int second = 2; second <= 42; ++second)
            composer.OnBlockTick(second);
    } else {
        composer.ShowMessage("Please call the help desk on 4242 before noon.", "");
    }

    PopupWindow popup(table.GetResourceId(), [] { return std::nullopt; });
    popup.SetUpSkin();
    if (!popup.Render(notice.notice).save(argv[1])) return 1;
    return 0;
}
