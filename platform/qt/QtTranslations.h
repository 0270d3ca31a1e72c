// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QTranslator>
#include <memory>

namespace torvane {

// Installs Qt's own translations (standard buttons, dialogs) for the language of the table:
// simplified Chinese for resource 212, none otherwise. Keep the result for the program's
// life; null when there is nothing to install or the files are missing.
std::unique_ptr<QTranslator> InstallQtTranslations(int resourceId);

}  // namespace torvane
