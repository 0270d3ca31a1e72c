// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <algorithm>
#include <functional>

#include "history/HistorySink.h"
#include "notify/Notifier.h"

namespace torvane::test {

// Records what the composer asks of the pop-up; the test decides whether it is staying.
class RecordingNotifier : public INotifier {
public:
    struct Shown {
        std::string title, text;
        int stayMs;
    };
    std::vector<Shown> shown;
    std::vector<std::string> calls;
    std::string text;
    int stayMs = 0;
    bool staying = false;
    // Runs inside ShowPopup, as a modal box or a menu would turn the event loop there.
    std::function<void()> onShow;
    int depth = 0, maxDepth = 0;  // ShowPopup calls on the stack

    void SetStayTime(int ms) override { stayMs = ms; }
    void ShowPopup(const std::string& title, const std::string& body) override {
        shown.push_back({title, body, stayMs});
        text = body;
        staying = true;
        calls.push_back("ShowPopup");
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (onShow) onShow();
        --depth;
    }
    void SetPopupText(const std::string& body) override {
        text = body;
        calls.push_back("SetPopupText");
    }
    bool IsStaying() const override { return staying; }
    void MarkLeaving() override {
        staying = false;
        calls.push_back("MarkLeaving");
    }
    void LeaveNow(int intervalMs) override {
        staying = false;
        calls.push_back("LeaveNow " + std::to_string(intervalMs));
    }
};

class RecordingHistory : public IHistorySink {
public:
    std::vector<AlertRecord> appended;
    void AppendHistory(const AlertRecord& record) override { appended.push_back(record); }
};

}  // namespace torvane::test
