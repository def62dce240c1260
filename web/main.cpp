// SPDX-License-Identifier: Zlib
// Salvek1: the game in the browser.

#include "game/Salvek1.h"
#include "host/browser/BrowserHost.h"

int main() {
    zenk::BrowserHost host;
    zenk::Salvek1();
    return 0;
}
