// SPDX-License-Identifier: Zlib
#pragma once
// The system's sound library, as the windowing library's audio loads it.

namespace zenk {

// Keeps the system's sound library from printing its failures on stderr where there is no
// sound device; called before the audio starts. Only messages are dropped: a machine with sound
// still plays it.
void QuietSoundLibrary();

}  // namespace zenk
