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

    const bool soundOn = true;
    CapturedNotice notice;
    NoTray tray;
    NoSound sound;
    NoticeComposer composer({.language = table, .soundOn = soundOn, .notifier = notice, .tray = tray, .sound = sound});
    AlertRecord record;
    if (kind == "attack") {
        record.category = "ATK", record.direction = "W2L", record.action = "Block";
        record.name = "Slammer.Worm", record.severity = "H";
        composer.ShowNotice(composer.ComposeNotice(record, "", 3));
    } else if (kind == "infection") {
        record.category = "ATK", record.direction = "L2W", record.action = "Pass";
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

    PopupWindow popup(table, [] { return std::nullopt; });
    popup.SetUpSkin();
    if (!popup.Render(notice.notice).save(argv[1])) return 1;
    return 0;
}
