// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CAlertApp.h"

// Runs the application object and returns its result as exit code.
int main(int argc, char** argv) {
    torvane::CAlertApp app;
    return app.Run(argc, argv);
}
