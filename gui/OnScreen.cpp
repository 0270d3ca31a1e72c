// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/OnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace torvane {

void KeepOnScreen(QWidget& box) {
    QRect frame = box.frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) screen = box.screen();
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    // Before the window manager has framed it the frame is not known: a margin stands for it.
    if (frame == box.geometry()) frame.adjust(-8, -32, 8, 8);
    QPoint shift;
    if (frame.right() > room.right()) shift.rx() = room.right() - frame.right();
    if (frame.bottom() > room.bottom()) shift.ry() = room.bottom() - frame.bottom();
    // The top left corner wins: the title bar and the first fields stay reachable.
    if (frame.left() + shift.x() < room.left()) shift.rx() = room.left() - frame.left();
    if (frame.top() + shift.y() < room.top()) shift.ry() = room.top() - frame.top();
    if (!shift.isNull()) box.move(box.pos() + shift);
}

}  // namespace torvane
