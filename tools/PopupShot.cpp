// SPDX-License-Identifier: GPL-3.0-or-later
// torvane-popupshot: renders the pop-up with a notice of the built-in tables to a PNG file,
// for the documentation and for checking the layout without a desktop.
// usage: torvane-popupshot OUT.png [211|212] [attack|infection|block|message]
#include <QApplication>
#include <QImage>
#include <cstring>
#include <iostream>

#include "AlertRecord.h"
#include "CAlertApp.h"
#include "CTaskbarNotifier.h"
#include "LanguageTable.h"

using namespace torvane;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: torvane-popupshot OUT.png [211|212] [attack|infection|block|message]\n";
        return 2;
    }
    QApplication app(argc, argv);
    InitTorvaneResources();
    const int resource = argc > 2 ? std::atoi(argv[2]) : 211;
    const std::string kind = argc > 3 ? argv[3] : "attack";
    const LanguageTable table(resource);
    auto L = [&](const std::string& key) { return table.GetText(key); };
    std::string title = L("Title_ATK"), text;
    if (kind == "attack") {
        text = L("L1_W2L") + " [\"Slammer.Worm\".]\r\n" + L("L2_Has") + " [" + L("L2_Block") + "] " + L("L2_Attack") +
               "\r\n" + L("L3_Severity") + " " + L("L3_SeverityH") + "\r\n" + L("L3_W2L") + " 3\r\n";
    } else if (kind == "infection") {
        text = L("L1_L2W") + " [\"Trojan.X\".]\r\n" + L("L2_Has") + " [" + L("L2_Pass") + "] " + L("L2_Attack") +
               "\r\n" + L("L3_Severity") + " " + L("L3_SeverityL") + "\r\n" + L("L3_L2W") + "\r\n";
    } else if (kind == "block") {
        title = L("Title_BLK");
        text = L("L1_BLK") + "\r\n" + L("L3_L2W") + "\r\n" + L("L3_BLK") + " 42/300 (" + L("L3_Sec") + ")\r\n";
    } else {
        title.clear();
        text = "[MORVESTAL]Please call the help desk on 4242 before noon.";
    }
    CTaskbarNotifier popup(resource, [] { return std::nullopt; });
    popup.SetUpSkin();
    if (!popup.Render(title, text).save(argv[1])) return 1;
    return 0;
}
