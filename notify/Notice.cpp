// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/Notice.h"

#include "tray/TrayIcon.h"

namespace torvane {

namespace {

// A message (and a recalled alert) is read at leisure; an alert comes back with the next.
constexpr NoticeKindInfo kNoticeKindTable[] = {
    {NoticeKind::Plain, "message", TrayImage::Main, 10000, false},
    {NoticeKind::Alert, "alert", TrayImage::Alert, 5000, true},
    {NoticeKind::Block, "block", TrayImage::Block, 5000, false},
};

constexpr bool RowsInKindOrder() {
    int i = 0;
    for (const NoticeKindInfo& row : kNoticeKindTable)
        if (static_cast<int>(row.kind) != i++) return false;
    return i == static_cast<int>(NoticeKind::Block) + 1;
}
static_assert(RowsInKindOrder(), "one row per notice kind, in the enum's order");

}  // namespace

const NoticeKindInfo& NoticeKindInfoOf(NoticeKind kind) {
    return kNoticeKindTable[static_cast<int>(kind)];
}

}  // namespace torvane
