// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "decoding/AlertRecord.h"

namespace torvane {

// Where accepted alerts, administrator messages and unblocks go (the notice composer).
class INoticeSink {
public:
    INoticeSink() = default;
    INoticeSink(const INoticeSink&) = delete;
    INoticeSink& operator=(const INoticeSink&) = delete;
    virtual ~INoticeSink() = default;

    // showFlag 0: the router clock check failed; the notice must not pop up.
    virtual void ComposeNotice(AlertRecord alert, int showFlag) = 0;
    // noticeType 1 plain, 2 AI/AV alert, 3 access block. Texts in the table's encoding.
    virtual void ShowNotice(const std::string& title, const std::string& text, int noticeType) = 0;
    virtual void EndBlockNotice() = 0;
};

}  // namespace torvane
