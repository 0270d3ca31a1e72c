// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace torvane {

// Loads the qtbase_ translation for the locale from Qt's own directory and installs it. Destroying
// the returned translator removes it from the application, so the caller must hold it.
std::unique_ptr<QTranslator> InstallQtTranslations(const QString& locale) {
    if (locale.isEmpty()) return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace torvane
