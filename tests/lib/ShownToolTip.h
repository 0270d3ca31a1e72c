// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QTextDocument>

namespace torvane::test {

// What QToolTip puts on screen for `tip`: it renders the text as HTML when it guesses rich text.
// An image or table turns into an object character or cells, so markup never matches the input.
inline QString ShownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

}  // namespace torvane::test
