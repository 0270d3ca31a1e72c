// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TableText.h"

#include <QTextDocument>

#include "lang/LanguageTable.h"
#include "lang/TableEncoding.h"

namespace torvane {

QString FromTableText(const std::string& bytes, int resourceId) {
    if (resourceId != kChineseResource) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromStdString(TableTextToUtf8(bytes, resourceId));
}

std::string ToTableText(const QString& text, int resourceId) {
    if (resourceId != kChineseResource) return text.toLatin1().toStdString();
    return Utf8ToTableText(text.toStdString(), resourceId);
}

QString PlainToolTip(const QString& plain) {
    return plain.isEmpty() ? plain : Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
}

}  // namespace torvane
