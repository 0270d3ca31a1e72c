// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace torvane {

namespace {
// Converts between table bytes and QString, with the resource id choosing the encoding: GBK for
// 212, Latin-1 for any other id.
constexpr int kChinese = 212;
}

QString FromTableText(const std::string& bytes, int resourceId) {
    if (resourceId != kChinese) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless treats each call as a complete text, so an unfinished character at the end is not
    // held back for more input.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToTableText(const QString& text, int resourceId) {
    if (resourceId != kChinese) return text.toLatin1().toStdString();
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    return bytes.toStdString();
}

}  // namespace torvane
