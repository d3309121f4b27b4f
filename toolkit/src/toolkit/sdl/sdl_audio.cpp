#include "toolkit/sdl/sdl_audio.hpp"

#include <SDL.h>
#include <dlfcn.h>

#include <cassert>

namespace toolkit::sdl {

namespace {

void silentAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                     const char* /*format*/, ...) {}

// ALSA prints its own failures on stderr: eight lines on a machine without a sound card, before SDL
// moves on. SDL reports the failure through SDL_GetError, which makes our one line, so libasound's
// printer is replaced by a silent one when the library is there. The handle stays open: SDL loads
// the same library and keeps the handler.
void quietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr) {
        return;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&silentAlsaError);
    }
}

} // namespace

SdlAudioDevice::SdlAudioDevice(audio::Mixer& mixer) : _mixer(mixer) {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        _problem = std::string("no audio driver (") + SDL_GetError() + ")";
        return;
    }
    _subsystem = true;
    SDL_AudioSpec want{};
    want.freq = audio::sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = audio::Mixer::channels;
    want.samples = bufferFrames;
    want.callback = &SdlAudioDevice::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes, so the mixer's format is fixed.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (_device == 0) {
        _problem = std::string("no audio device (") + SDL_GetError() + ")";
        return;
    }
    _mixer.setRendering(true);
    // Whatever the UI thread set before there was a device.
    _mixer.setPaused(_mixer.paused());
    _mixer.setMuted(_mixer.muted());
    _mixer.setMasterVolume(_mixer.masterVolume());
    SDL_PauseAudioDevice(_device, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (_device != 0) {
        SDL_CloseAudioDevice(_device); // waits for a running callback
        _mixer.setRendering(false);
    }
    if (_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::fill(void* self, uint8_t* stream, int bytes) {
    auto& device = *static_cast<SdlAudioDevice*>(self);
    const int frames = bytes / static_cast<int>(sizeof(float) * audio::Mixer::channels);
    assert(frames * static_cast<int>(sizeof(float)) * audio::Mixer::channels == bytes);
    device._mixer.render(reinterpret_cast<float*>(stream), frames);
}

} // namespace toolkit::sdl
