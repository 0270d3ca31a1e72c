// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled with the core's include paths only: it must build without Qt and fail with it.
#include "intake/AlertReceiver.h"
#include "lang/LanguageTable.h"
#ifdef TORVANE_PROBE_QT
#include <QObject>
#endif
int main() {
    return 0;
}
