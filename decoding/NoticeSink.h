// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "decoding/AlertRecord.h"
#include "decoding/RouterLine.h"

namespace torvane {

// What leads an administrator message in its stored and printed text form.
inline constexpr char kMessageMark[] = "[MORVESTAL]";

// Where accepted alerts, administrator messages and unblocks go: the notice composer. What a
// block holds back reaches only the outcomes.
class INoticeSink {
public:
    INoticeSink() = default;
    INoticeSink(const INoticeSink&) = delete;
    INoticeSink& operator=(const INoticeSink&) = delete;
    virtual ~INoticeSink() = default;

    // showFlag 0: the router clock check failed; the notice must not pop up. Returns Shown,
    // Repeat (held back by the repeat filter) or Withheld.
    virtual LineFate ComposeNotice(AlertRecord alert, int showFlag) = 0;
    // An administrator's message, as the router sent it.
    virtual void ShowMessage(const std::string& message) = 0;
    virtual void EndBlockNotice() = 0;
};

}  // namespace torvane
