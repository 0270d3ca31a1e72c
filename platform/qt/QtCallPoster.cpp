// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtCallPoster.h"

#include <QMetaObject>

namespace torvane {

// Queued even when called on this object's own thread, so PostCall returns before call runs.
void QtCallPoster::PostCall(std::function<void()> call) {
    QMetaObject::invokeMethod(
        this, [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

}  // namespace torvane
