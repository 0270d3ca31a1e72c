// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "fakes/FakeEventLoop.h"
#include "fakes/FakeSystem.h"
#include "fakes/RecordingNotifier.h"
#include "notify/NoticeComposer.h"

namespace torvane::test {

// An alert line's record as the parser cuts it, with the fields the notices use.
inline AlertRecord TestAlert(const std::string& category, const std::string& direction,
                             const std::string& name = "Nimda.A", const std::string& action = "Block",
                             const std::string& severity = "H") {
    AlertRecord r;
    r.category = category;
    r.direction = direction;
    r.name = name;
    r.action = action;
    r.actionKey = "L2_" + action;
    r.severity = severity;
    r.systemTime = "2009-05-14 07:41:48";
    return r;
}

// Notices as the real composer makes them, in one language.
struct ComposedNotice {
    explicit ComposedNotice(Language lang = Language::English) : language(lang) {}

    // The attacks on this host count as the engine counts them: inbound ones.
    Notice Attack(const std::string& direction, const std::string& name, const std::string& severity = "H",
                  const std::string& action = "Block") {
        if (direction != "L2W") ++threats;
        return composer.ShowNotice(
            composer.ComposeNotice(TestAlert("ATK", direction, name, action, severity), "", threats));
    }
    // A block notice at its count-th second, as the engine's block window counts them.
    Notice Block(int count = 1) {
        composer.ShowNotice(composer.ComposeNotice(TestAlert("BLK", "W2L"), "", threats));
        for (int second = 2; second <= count; ++second)
            composer.OnBlockTick(second);
        return notifier.current;
    }
    Notice Message(const std::string& message) { return composer.ShowMessage(message, ""); }

    LanguageTable language;
    int threats = 0;
    bool soundOn = true;
    FakeClock clock;
    FakeEventLoop loop{clock};
    RecordingNotifier notifier;
    RecordingTray tray;
    RecordingSound sound;
    NoticeComposer composer{{language, soundOn, notifier, tray, sound}};
};

}  // namespace torvane::test
