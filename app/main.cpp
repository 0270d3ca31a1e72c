// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AlertApp.h"

// Hands the whole run to one application object, whose result becomes the exit code.
int main(int argc, char** argv) {
    torvane::AlertApp app;
    return app.Run(argc, argv);
}
