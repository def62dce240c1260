// SPDX-License-Identifier: Zlib
// The beep: a short tone through SDL's audio, silent where there is no audio device.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/os/SoundLibrary.h"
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

namespace sdlhost {

void Beeper::Beep() {
    if (!Open()) return;
    const auto bytes = static_cast<Uint32>(tone_.size() * sizeof(Sint16));
    // Beeps that come faster than they play are dropped rather than queued without end.
    if (SDL_GetQueuedAudioSize(audio_) >= bytes) return;
    SDL_QueueAudio(audio_, tone_.data(), bytes);
}

void Beeper::Close() {
    if (audio_ != 0) SDL_CloseAudioDevice(audio_);
    audio_ = 0;
}

bool Beeper::Open() {
    if (tried_) return audio_ != 0;
    tried_ = true;
    QuietSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kToneRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    // No allowed changes: SDL converts to whatever the device really plays.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (audio_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    tone_ = ToneSamples();
    SDL_PauseAudioDevice(audio_, 0);
    return true;
}

}  // namespace sdlhost

void SdlHost::Beep() { state_->beeper.Beep(); }

}  // namespace zenk
