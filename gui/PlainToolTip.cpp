// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/PlainToolTip.h"

#include <QTextDocument>

namespace torvane {

// Turns plain text into escaped HTML; empty text stays empty, so no tooltip shows.
QString PlainToolTip(const QString& plain) {
    return plain.isEmpty() ? plain : Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
}

}  // namespace torvane
