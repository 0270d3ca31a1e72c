// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <algorithm>
#include <functional>

#include "notify/Notifier.h"

namespace torvane::test {

// Records what the composer asks of the pop-up; the test decides whether it is staying.
class RecordingNotifier : public INotifier {
public:
    struct Shown {
        std::string title, text;  // text: the sentences joined by CR LF
        int stayMs;               // what a presenter keeps this notice on screen
        Notice notice;
    };
    std::vector<Shown> shown;
    std::vector<std::string> calls;
    std::string text;
    Notice current;  // the last notice shown or replaced
    bool staying = false;
    // Runs inside Show, as a modal box or a menu would turn the event loop there.
    std::function<void()> onShow;
    int depth = 0, maxDepth = 0;  // Show calls on the stack

    void Show(const Notice& notice) override {
        current = notice;
        text = notice.Text("\r\n");
        shown.push_back({notice.title, text, StayMsOf(notice.kind), notice});
        staying = true;
        calls.push_back("Show");
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (onShow) onShow();
        --depth;
    }
    void Replace(const Notice& notice) override {
        current = notice;
        text = notice.Text("\r\n");
        calls.push_back("Replace");
    }
    bool IsStaying() const override { return staying; }
    void MarkLeaving() override {
        staying = false;
        calls.push_back("MarkLeaving");
    }
    void Withdraw() override {
        staying = false;
        calls.push_back("Withdraw");
    }
};

}  // namespace torvane::test
