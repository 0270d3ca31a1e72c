// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lang/LanguageTable.h"
#include "notify/NoticeBody.h"
#include "notify/Notifier.h"

namespace torvane::test {

// Records what the composer asks of its presenter, with the notices' title and text in one
// language.
class RecordingNotifier : public INotifier {
public:
    explicit RecordingNotifier(Language lang = Language::English) : language(lang) {}

    struct Shown {
        std::string title, text;  // text: the sentences, one per line
        int stayMs;               // what a presenter keeps this notice on screen
        Notice notice;
    };
    LanguageTable language;
    std::vector<Shown> shown;  // every notice presented
    std::vector<std::string> calls;
    std::string text;  // of the notice last presented or updated
    Notice current;    // the notice last presented or updated
    // Runs inside Present, as a modal box or a menu would turn the event loop there.
    std::function<void()> onShow;
    int depth = 0, maxDepth = 0;  // Present calls on the stack

    void Present(const Notice& notice) override {
        Keep(notice);
        shown.push_back({NoticeTitle(notice, language), text, StayMsOf(notice.kind), notice});
        calls.push_back("Present");
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (onShow) onShow();
        --depth;
    }
    void Update(const Notice& notice) override {
        Keep(notice);
        calls.push_back("Update");
    }
    void Withdraw() override { calls.push_back("Withdraw"); }

private:
    void Keep(const Notice& notice) {
        current = notice;
        text = NoticeBodyText(notice, language);
    }
};

}  // namespace torvane::test
