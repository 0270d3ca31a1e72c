// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TableText.h"

#include <QTextDocument>

namespace torvane {

// Converts between UTF-8 strings and QString, ignoring the number, and escapes plain text for
// tooltips, where empty text stays empty.
QString FromTableText(const std::string& utf8, int) {
    return QString::fromStdString(utf8);
}

std::string ToTableText(const QString& text, int) {
    return text.toStdString();
}

QString PlainToolTip(const QString& plain) {
    return plain.isEmpty() ? plain : Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
}

}  // namespace torvane
