// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/Resources.h"

#include <QtGlobal>

// A static library's Qt resources must be registered by hand, from the global namespace.
void InitTorvaneResources() {
    Q_INIT_RESOURCE(resources);
}
