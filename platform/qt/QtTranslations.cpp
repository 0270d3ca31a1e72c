// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace torvane {

// Loads the catalogue from Qt's own translations directory and installs it only after a successful
// load.
std::unique_ptr<QTranslator> InstallQtTranslations(int resourceId) {
    if (resourceId != 212) return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    // The application keeps a bare pointer, so the translator works only as long as the caller
    // holds the result.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace torvane
