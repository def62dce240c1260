// SPDX-License-Identifier: Zlib
// Where there is no sound device ALSA's library prints eight lines of its failures on stderr
// when SDL tries it. SDL offers no way to quiet it, but the library is one copy in the process,
// the one SDL loads too, so its error handler is set here. (Reordering SDL_AUDIODRIVER or
// looking for devices first would choose for SDL, and miss the sound servers that ALSA's
// default device may lead to.) The library stays loaded, handler and all.
#include "host/os/SoundLibrary.h"

#include <dlfcn.h>

namespace zenk {

namespace {

void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietSoundLibrary() {
    void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;  // no ALSA, no noise
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&DiscardAlsaMessage);
}

}  // namespace zenk
