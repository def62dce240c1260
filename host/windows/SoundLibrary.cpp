// SPDX-License-Identifier: Zlib
// Windows' sound (WASAPI, DirectSound) prints nothing when there is no device.
#include "host/os/SoundLibrary.h"

namespace zenk {

void QuietSoundLibrary() {}

}  // namespace zenk
