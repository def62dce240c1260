// The beep: a short tone through SDL's audio, silent where there is no audio device.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlHostState.h"

namespace zenk {

namespace {

// The beep: a short, quiet square tone.
constexpr int kToneRate = 44100;
constexpr int kToneHertz = 880;
constexpr int kToneMilliseconds = 80;
constexpr int kFadeSamples = kToneRate / 200;  // 5 ms ramps keep the edges from clicking
constexpr double kToneAmplitude = 0.08 * 32767;

void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Where there is no sound device ALSA's library prints eight lines of its failures on stderr
// when SDL tries it. SDL offers no way to quiet it, but the library is one copy in the process,
// the one SDL loads too, so its error handler is set here. Only messages are dropped: SDL still
// chooses its back end and device as ever, so a machine with sound still beeps. (Reordering
// SDL_AUDIODRIVER or looking for devices first would choose for SDL, and miss the sound
// servers that ALSA's default device may lead to.) The library stays loaded, handler and all.
void QuietAlsa() {
    void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;  // no ALSA, no noise
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&DiscardAlsaMessage);
}

std::vector<Sint16> ToneSamples() {
    constexpr int count = kToneRate * kToneMilliseconds / 1000;
    constexpr int halfPeriod = kToneRate / (2 * kToneHertz);
    std::vector<Sint16> samples(count);
    for (int i = 0; i < count; ++i) {
        const double ramp =
            std::min({1.0, double(i) / kFadeSamples, double(count - 1 - i) / kFadeSamples});
        const double level = (i / halfPeriod) % 2 == 0 ? kToneAmplitude : -kToneAmplitude;
        samples[i] = static_cast<Sint16>(std::lround(level * ramp));
    }
    return samples;
}

}  // namespace

bool SdlHost::State::OpenAudio() {
    if (audioTried) return audio != 0;
    audioTried = true;
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kToneRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    // No allowed changes: SDL converts to whatever the device really plays.
    audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (audio == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    tone = ToneSamples();
    SDL_PauseAudioDevice(audio, 0);
    return true;
}

void SdlHost::Beep() {
    if (!state_->OpenAudio()) return;
    const auto bytes = static_cast<Uint32>(state_->tone.size() * sizeof(Sint16));
    // Beeps that come faster than they play are dropped rather than queued without end.
    if (SDL_GetQueuedAudioSize(state_->audio) >= bytes) return;
    SDL_QueueAudio(state_->audio, state_->tone.data(), bytes);
}

}  // namespace zenk
