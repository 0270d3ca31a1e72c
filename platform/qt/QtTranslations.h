// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QTranslator>
#include <memory>

namespace torvane {

// Installs Qt's own translations (standard buttons, dialogs) for a locale such as "zh_CN".
// Keep the result for the program's life; null for an empty locale or when the files are
// missing.
std::unique_ptr<QTranslator> InstallQtTranslations(const QString& locale);

}  // namespace torvane
