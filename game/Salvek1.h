// SPDX-License-Identifier: Zlib
#pragma once
// The program's body, on whatever host lives now: set up the application, make the game
// form, run the message loop, and destroy the form when the loop ends.

namespace zenk {

void Salvek1();

}  // namespace zenk
