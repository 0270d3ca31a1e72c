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

    Notice Attack(const std::string& direction, const std::string& name, const std::string& severity = "H",
                  const std::string& action = "Block") {
        composer.ComposeNotice(TestAlert("ATK", direction, name, action, severity), 1);
        return notifier.shown.back().notice;
    }
    // A block notice at its count-th second.
    Notice Block(int count = 1) {
        composer.ComposeNotice(TestAlert("BLK", "W2L"), 1);
        loop.AdvanceMs((count - 1) * 1000);
        return notifier.current;
    }
    Notice Message(const std::string& message) {
        composer.ShowMessage(message);
        return notifier.shown.back().notice;
    }

    LanguageTable language;
    ReceiverState receiver;
    int interval = 0;
    FakeClock clock;
    FakeEventLoop loop{clock};
    RecordingNotifier notifier;
    RecordingTray tray;
    RecordingSound sound;
    RecordingHistory history;
    NoticeComposer composer{{language, receiver, interval, clock, loop, notifier, tray, sound, history}};
};

}  // namespace torvane::test
