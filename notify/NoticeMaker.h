// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "router/AlertRecord.h"
#include "notify/Notice.h"

namespace torvane {

// What the engine asks of the notice composer once it has decided a line's fate: notices
// made from values, shown when the engine says so. Decides nothing about lines.
class INoticeMaker {
public:
    INoticeMaker() = default;
    INoticeMaker(const INoticeMaker&) = delete;
    INoticeMaker& operator=(const INoticeMaker&) = delete;
    virtual ~INoticeMaker() = default;

    // The notice of an accepted alert from router, made the current one (a recall shows it, a
    // block's count-down runs on it) whether or not it is shown; it carries the alert.
    // threatCount: the attacks on this host so far, this one counted; the notices show it.
    virtual Notice ComposeNotice(AlertRecord alert, const std::string& router, int threatCount) = 0;
    // Shows a composed notice; returns it exactly as the notifier got it.
    virtual Notice ShowNotice(Notice notice) = 0;
    // Shows an administrator's message from router, as the router sent it; returns the notice shown.
    virtual Notice ShowMessage(const std::string& message, const std::string& router) = 0;
    // The block ended before its time: an unblock line.
    virtual void EndBlockNotice() = 0;
    // The block's count-down reached seconds (2 to kBlockSeconds).
    virtual void OnBlockTick(int seconds) = 0;
};

}  // namespace torvane
